/*
 * Two macro lists name the SDL2 and Xlib functions the shell needs, and SdlLibrary expands both
 * into one pointer member per name. The loader expands the same lists to look the names up, so a
 * member cannot be declared and then left unfilled. Callers reach the functions through the table,
 * as in sdl().SDL_PollEvent(&event); a direct call would need the library at link time. The table
 * is handed out only after each lookup succeeded, so its users need not test members for null.
 */
#pragma once
// SDL2 and libX11, loaded when the first event loop is created rather than
// at program start: a start that opens no window (`zand --help`, a usage
// error, a hand-off) then skips loading them and the dozens of libraries
// they bring, most of its start-up time. The backend calls them through
// this table of the functions it uses; the headers give their types.
//
// Concurrency: loaded once, by whichever thread comes first; read-only after.

#include "zand-platform/error.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace zand::shell {

using platform::ErrorOr;

// X is applied to each name with nothing in between, so the macro passed in must bring its own
// semicolon. To call another SDL function, add its name here; the member and its lookup both
// follow. The name must be an exported function that the headers declare, because its spelling
// goes to dlsym: a macro such as SDL_VERSION has no symbol to find. One name the installed library
// lacks makes the whole load fail, even if that function would never be called.
#define ZAND_SDL_FUNCTIONS(X)                                                                                \
    X(SDL_CreateSystemCursor)                                                                                \
    X(SDL_CreateWindow)                                                                                      \
    X(SDL_DestroyWindow)                                                                                     \
    X(SDL_EventState)                                                                                        \
    X(SDL_FreeCursor)                                                                                        \
    X(SDL_GetClipboardText)                                                                                  \
    X(SDL_GetCurrentVideoDriver)                                                                             \
    X(SDL_GetDisplayUsableBounds)                                                                            \
    X(SDL_GetError)                                                                                          \
    X(SDL_GetGlobalMouseState)                                                                               \
    X(SDL_GetModState)                                                                                       \
    X(SDL_GetNumVideoDisplays)                                                                               \
    X(SDL_GetWindowBordersSize)                                                                              \
    X(SDL_GetWindowDisplayMode)                                                                              \
    X(SDL_GetWindowFlags)                                                                                    \
    X(SDL_GetWindowID)                                                                                       \
    X(SDL_GetWindowPosition)                                                                                 \
    X(SDL_GetWindowSizeInPixels)                                                                             \
    X(SDL_GetWindowSurface)                                                                                  \
    X(SDL_FlashWindow)                                                                                       \
    X(SDL_GetWindowWMInfo)                                                                                   \
    X(SDL_HasClipboardText)                                                                                  \
    X(SDL_HideWindow)                                                                                        \
    X(SDL_Init)                                                                                              \
    X(SDL_IsTextInputActive)                                                                                 \
    X(SDL_MaximizeWindow)                                                                                    \
    X(SDL_MinimizeWindow)                                                                                    \
    X(SDL_PollEvent)                                                                                         \
    X(SDL_PumpEvents)                                                                                        \
    X(SDL_PushEvent)                                                                                         \
    X(SDL_Quit)                                                                                              \
    X(SDL_RaiseWindow)                                                                                       \
    X(SDL_RegisterEvents)                                                                                    \
    X(SDL_RestoreWindow)                                                                                     \
    X(SDL_SetClipboardText)                                                                                  \
    X(SDL_SetCursor)                                                                                         \
    X(SDL_SetHint)                                                                                           \
    X(SDL_SetTextInputRect)                                                                                  \
    X(SDL_SetWindowBordered)                                                                                 \
    X(SDL_SetWindowHitTest)                                                                                  \
    X(SDL_SetWindowMinimumSize)                                                                              \
    X(SDL_SetWindowTitle)                                                                                    \
    X(SDL_ShowWindow)                                                                                        \
    X(SDL_StartTextInput)                                                                                    \
    X(SDL_StopTextInput)                                                                                     \
    X(SDL_UpdateWindowSurface)                                                                               \
    X(SDL_WaitEvent)                                                                                         \
    X(SDL_WaitEventTimeout)                                                                                  \
    X(SDL_free)

// These names are looked up through libX11's handle. Where Xlib offers an accessor both ways, the
// function's name must stand here: XDefaultRootWindow and XDisplayString have symbols, while
// DefaultRootWindow and DisplayString are macros that dlsym could not find. Both lists become
// members of one struct, so a name repeated within or across them would not compile. The error
// handlers set through this table belong to the loaded copy of libX11, not to one display, so they
// also cover the other connections made through it.
#define ZAND_X11_FUNCTIONS(X)                                                                                \
    X(XOpenDisplay)                                                                                          \
    X(XResourceManagerString)                                                                                \
    X(XCloseDisplay)                                                                                         \
    X(XSetErrorHandler) X(XGetErrorText) X(XSync) X(XDefaultRootWindow) X(XInternAtom) X(XQueryPointer)      \
        X(XSendEvent) X(XTranslateCoordinates) X(XUngrabPointer) X(XFlush) X(XMaxRequestSize)                \
            X(XExtendedMaxRequestSize) X(XCreateSimpleWindow) X(XDestroyWindow) X(XSetSelectionOwner)        \
                X(XGetSelectionOwner) X(XConvertSelection) X(XGetWindowProperty) X(XChangeProperty)          \
                    X(XDeleteProperty) X(XSelectInput) X(XNextEvent) X(XPending) X(XFree)                    \
                        X(XConnectionNumber) X(XDisplayString) X(XSetIOErrorHandler)

// Holds plain pointers and no library handles, so copying it is harmless and destroying it unloads
// nothing. A default-constructed table is all null and must not be called through; load fills it
// before anyone else sees it.
struct SdlLibrary {
// For SDL_Quit this yields a member named SDL_Quit that points to a function taking and returning
// nothing. The leading :: picks the global function, since the member takes the same name and a
// plain use would change meaning inside the struct. decltype does not evaluate its operand, so no
// address is taken here and the linker needs neither library.
#define ZAND_SDL_DECLARE(name) decltype(&::name) name = nullptr;
    // One declaring macro serves both lists because the type comes from the headers; the loader
    // needs two, as each lookup needs its own library's handle.
    ZAND_SDL_FUNCTIONS(ZAND_SDL_DECLARE)
    ZAND_X11_FUNCTIONS(ZAND_SDL_DECLARE)
#undef ZAND_SDL_DECLARE
};

// The loaded table, or the loader's error naming the library or function
// that is missing. The libraries stay loaded until the process ends.
ErrorOr<const SdlLibrary*> load_sdl_library();

} // namespace zand::shell
