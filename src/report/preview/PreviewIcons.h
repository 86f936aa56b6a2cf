#pragma once
// The preview tool bar's icons: one set drawn for this program as vector paths, painted at the
// size and device-pixel ratio asked for, so they look the same everywhere and need no icon
// theme, image file or image plugin.
#include <QIcon>

namespace tavelo::report {

enum class PreviewIcon {
    ZoomToFit,
    ZoomToWidth,
    Zoom100,
    FirstPage,
    PriorPage,
    NextPage,
    LastPage,
    SelectPage,
    Copy,
    PrinterSetup,
    Print,
    SaveReport,
    LoadReport,
    Cancel,
    Close,
};
inline constexpr int kPreviewIconCount = static_cast<int>(PreviewIcon::Close) + 1;

QIcon MakePreviewIcon(PreviewIcon icon);

}  // namespace tavelo::report
