#pragma once
// The preview tool bar's icons: one set drawn for this program as vector paths, painted at the
// size and device-pixel ratio asked for, so they look the same everywhere and need no icon
// theme, image file or image plugin.
#include "PreviewCommand.h"

#include <QIcon>

namespace tavelo::report {

// The icon of a tool-bar command; a null icon for the keyboard-only ones.
QIcon MakePreviewIcon(PreviewCommand command);

}  // namespace tavelo::report
