#pragma once
// The preview window's commands, which its tool bar, its keys and its icons share.
namespace tavelo::report {

enum class PreviewCommand {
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
    ZoomIn,   // keyboard only
    ZoomOut,  // keyboard only
};
inline constexpr int kPreviewCommandCount = static_cast<int>(PreviewCommand::ZoomOut) + 1;

}  // namespace tavelo::report
