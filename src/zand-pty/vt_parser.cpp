// VtParser: what is not on the hot path.
#include "zand-pty/vt_parser.h"

namespace zand::pty {

void VtParser::reset() {
    m_state = State::Ground;
    clear_sequence();
    std::string().swap(m_osc);
    m_osc_params = 0;
    m_utf8.reset();
}

} // namespace zand::pty
