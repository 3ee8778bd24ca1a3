/*
 * Opens SDL2 and libX11 and fills one table with the address of each listed function. load does
 * the work through open_library and bind, stopping at the first failure. load_sdl_library runs it
 * once and keeps the outcome in a static, so the pointer it returns stays valid for later callers.
 */
#include "zand-shell/sdl_library.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace zand::shell {

using namespace zand::platform;

namespace {

// The run-time names of the libraries the development packages link to.
constexpr const char* SDL_SONAME = "libSDL2-2.0.so.0";
constexpr const char* X11_SONAME = "libX11.so.6";

ErrorOr<void*> open_library(const char* soname) {
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message as it returns it, so it is read once.
        const char* why = ::dlerror();
        return std::unexpected(Error::from_string(std::string("dlopen: ") + (why ? why : soname)));
    }
    return handle;
}

template <class F> ErrorOr<void> bind(void* handle, const char* name, F& function) {
    void* symbol = ::dlsym(handle, name);
    if (!symbol) return std::unexpected(Error::from_string(std::string("dlsym: ") + name));
    function = reinterpret_cast<F>(symbol);
    return {};
}

ErrorOr<SdlLibrary> load() {
    SdlLibrary library;
    void* sdl = TRY(open_library(SDL_SONAME));
    void* x11 = TRY(open_library(X11_SONAME));
#define ZAND_SDL_BIND(name) TRY(bind(sdl, #name, library.name));
#define ZAND_X11_BIND(name) TRY(bind(x11, #name, library.name));
    ZAND_SDL_FUNCTIONS(ZAND_SDL_BIND)
    ZAND_X11_FUNCTIONS(ZAND_X11_BIND)
#undef ZAND_SDL_BIND
#undef ZAND_X11_BIND
    return library;
}

} // namespace

ErrorOr<const SdlLibrary*> load_sdl_library() {
    static std::once_flag once;
    static ErrorOr<SdlLibrary> loaded = std::unexpected(Error::from_string("not loaded"));
    // A failure is kept too: load returning an error still counts as the one run, so later calls
    // get that error without another try.
    std::call_once(once, [] { loaded = load(); });
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

} // namespace zand::shell
