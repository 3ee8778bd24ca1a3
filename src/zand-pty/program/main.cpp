// zand-pty: the terminal helper program. The editor starts it with pipes on
// its standard input and output.
#include "zand-pty/helper.h"

int main() {
    return zand::pty::helper_main();
}
