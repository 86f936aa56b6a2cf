#pragma once
// How the process was asked to show its first window. Windows passes this in the start-up
// information; other platforms have no such request, and the window shows normally.

namespace tavelo {

enum class StartupShow { Normal, Maximized, MinimizedNoActivate };

StartupShow StartupShowRequest();

}  // namespace tavelo
