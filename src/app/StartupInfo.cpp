/*
 * Translates the show request in Windows' start-up information into a StartupShow value, with
 * Normal for whatever is not singled out.
 */
#include "StartupInfo.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavelo {

StartupShow StartupShowRequest() {
#ifdef _WIN32
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    // wShowWindow holds a meaningful value only when this flag is set.
    if (info.dwFlags & STARTF_USESHOWWINDOW) {
        if (info.wShowWindow == SW_SHOWMAXIMIZED) return StartupShow::Maximized;
        if (info.wShowWindow == SW_SHOWMINNOACTIVE) return StartupShow::MinimizedNoActivate;
    }
#endif
    return StartupShow::Normal;
}

}  // namespace tavelo
