#include "shell/command_table.h"

#include <algorithm>
#include <array>

#include "session/core/build_features.h"
#include "session/window/session_state.h"

namespace halvorn {

namespace {

using C = CommandId;
using K = CommandKey;
using O = CommandOwner;

// Menu texts and toolbar tooltips share their numbers: a command's tooltip is its menu text.
constexpr std::array kTable = {
    CommandInfo{C::NewSession, O::Frame, 40401, 40401, "new-session", {}, K::New},
    CommandInfo{C::OpenSession, O::Frame, 40402, 40402, "open-session", {}, K::None},
    CommandInfo{C::SaveSession, O::Session, 40403, 40403, "save-session", {}, K::Save},
    CommandInfo{C::SaveSessionAs, O::Session, 40404, 0, {}, {}, K::SaveAs},
    CommandInfo{C::OpenImage, O::FrameForSession, 40405, 0, "open-image", {}, K::Open},
    CommandInfo{C::SaveImages, O::Session, 40406, 0, "save-image", {}, K::None},
    CommandInfo{C::ExportGcode, O::Session, 41516, 41517, {}, {}, K::None},
    CommandInfo{C::PrintInfo, O::Session, 40407, 40407, "print-info", {}, K::Print},
    CommandInfo{C::ExportReportPdf, O::Session, 40825, 40826, {}, {}, K::None},
    CommandInfo{C::SystemPreferences, O::Frame, 40408, 0, {}, {}, K::None},
    CommandInfo{C::RecentFiles, O::Frame, 40409, 0, {}, {}, K::None},
    CommandInfo{C::Exit, O::Frame, 40410, 0, {}, {}, K::Quit},
    CommandInfo{C::SelectMaterial, O::FrameForSession, 40412, 0, "select-material", {}, K::None},
    CommandInfo{C::SelectMachine, O::FrameForSession, 40413, 0, {}, {}, K::None},
    CommandInfo{C::RemoveBackground, O::Session, 40414, 0, {}, {}, K::None},
    CommandInfo{C::ResizeImage, O::Session, 40415, 0, "resize-image", {}, K::None},
    CommandInfo{C::ResizeForEngraving, O::Session, 41421, 0, {}, {}, K::None},
    CommandInfo{C::FinalProcess, O::Session, 40416, 0, "final-process", {}, K::F5},
    CommandInfo{C::InteractiveMode, O::Session, 40417, 0, "interactive-off", "interactive-on",
                K::None, true},
    CommandInfo{C::HideLowerPanel, O::Session, 40418, 0, {}, {}, K::None, true},
    CommandInfo{C::DisplayInfo, O::Session, 40419, 0, "info-off", "info-on", K::None, true},
    CommandInfo{C::CopyImage, O::Session, 40420, 40420, "copy-image", {}, K::Copy},
    CommandInfo{C::PasteImage, O::Session, 40421, 40421, "paste-image", {}, K::Paste},
    CommandInfo{C::SplitWindow, O::Session, 40423, 0, "split-off", "split-on", K::None, true},
    CommandInfo{C::ZoomToFit, O::Session, 40424, 0, "zoom-to-fit", {}, K::ZoomToFit},
    CommandInfo{C::SyncZoom, O::Session, 40425, 0, {}, {}, K::None, true},
    CommandInfo{C::Cascade, O::Frame, 40426, 0, {}, {}, K::None},
    CommandInfo{C::TileHorizontal, O::Frame, 40427, 0, {}, {}, K::None},
    CommandInfo{C::TileVertical, O::Frame, 40428, 0, {}, {}, K::None},
    CommandInfo{C::IntroVideo, O::Frame, 40430, 0, {}, {}, K::None},
    CommandInfo{C::About, O::Frame, 40433, 40433, "about", {}, K::None},
    CommandInfo{C::SelectLanguage, O::Frame, 40434, 0, {}, {}, K::None},
    // Closing one session and the guide to the workflow.
    CommandInfo{C::CloseSession, O::Frame, 41110, 0, {}, {}, K::Close},
    CommandInfo{C::GettingStarted, O::Frame, 41111, 0, {}, {}, K::None},
    // Test cards and the calibration of materials.
    CommandInfo{C::MakeTestCard, O::Session, 41622, 0, {}, {}, K::None},
    CommandInfo{C::CalibrateMaterial, O::Session, 41623, 0, {}, {}, K::None},
    // The active session's view zoom and history.
    CommandInfo{C::ZoomIn, O::Session, 41212, 0, {}, {}, K::ZoomIn},
    CommandInfo{C::ZoomOut, O::Session, 41213, 0, {}, {}, K::ZoomOut},
    CommandInfo{C::Undo, O::Session, 41217, 0, {}, {}, K::Undo},
    CommandInfo{C::Redo, O::Session, 41218, 0, {}, {}, K::Redo},
};

constexpr std::array kToolbar = {C::NewSession, C::OpenSession, C::SaveSession, C::None,
                                 C::CopyImage,  C::PasteImage,  C::None,        C::PrintInfo,
                                 C::None,       C::About,       C::None};

constexpr std::array kButtonBar = {
    C::OpenImage,  C::SelectMaterial, C::ResizeImage, C::InteractiveMode, C::FinalProcess,
    C::SaveImages, C::None,           C::DisplayInfo, C::ZoomToFit,       C::SplitWindow};

}  // namespace

std::span<const CommandInfo> CommandTable() {
    return kTable;
}

const CommandInfo* FindCommand(CommandId id) {
    const auto it = std::find_if(kTable.begin(), kTable.end(),
                                 [id](const CommandInfo& info) { return info.id == id; });
    return it == kTable.end() ? nullptr : &*it;
}

std::vector<MenuLayout> MenuBarLayoutFor(bool backgroundRemoval) {
    std::vector<MenuLayout> layout = {
        {TopMenu::File,
         40400,
         {{C::NewSession},
          {C::OpenSession},
          {C::SaveSession},
          {C::SaveSessionAs},
          {C::None},
          {C::OpenImage},
          {C::SaveImages},
          {C::ExportGcode},
          {C::None},
          {C::PrintInfo},
          {C::ExportReportPdf},
          {C::None},
          {C::SystemPreferences},
          {C::None},
          {C::RecentFiles},
          {C::None},
          {C::Exit}}},
        {TopMenu::Edit, 41216, {{C::Undo}, {C::Redo}}},
        {TopMenu::Session,
         40411,
         {{C::SelectMaterial},
          {C::SelectMachine},
          {C::None},
          {C::MakeTestCard},
          {C::CalibrateMaterial},
          {C::None},
          {C::RemoveBackground},
          {C::ResizeImage},
          {C::ResizeForEngraving},
          {C::None},
          {C::FinalProcess},
          {C::InteractiveMode},
          {C::None},
          {C::HideLowerPanel},
          {C::DisplayInfo},
          {C::None},
          {C::CopyImage},
          {C::PasteImage},
          {C::None},
          {C::CloseSession}}},
        {TopMenu::Window,
         40422,
         {{C::SplitWindow},
          {C::ZoomToFit},
          {C::ZoomIn},
          {C::ZoomOut},
          {C::SyncZoom},
          {C::None},
          {C::Cascade},
          {C::TileHorizontal},
          {C::TileVertical}}},
        {TopMenu::Help,
         40429,
         {{C::None},
          {C::GettingStarted},
          {C::IntroVideo},
          {C::None},
          {C::About},
          {C::None},
          {C::SelectLanguage}}},
    };
    if (!backgroundRemoval) {
        for (MenuLayout& menu : layout) {
            std::erase_if(menu.entries,
                          [](const MenuEntry& e) { return e.id == C::RemoveBackground; });
        }
    }
    return layout;
}

const std::vector<MenuLayout>& MenuBarLayout() {
    static const std::vector<MenuLayout> layout = MenuBarLayoutFor(kBackgroundRemovalBuilt);
    return layout;
}

std::span<const CommandId> ToolbarLayout() {
    return kToolbar;
}

std::span<const CommandId> ButtonBarLayout() {
    return kButtonBar;
}

CommandLook FrameLook::Of(CommandId id) const {
    for (const auto& [command, look] : commands)
        if (command == id)
            return look;
    return {};
}

FrameLook ComputeFrameLook(const std::optional<SessionState>& active) {
    FrameLook result;
    result.sessionMenusEnabled = active.has_value();
    const bool present = active.has_value();
    const bool image = present && active->hasImage;
    const bool info = present && active->displayInfo;
    const bool ready = image && !info;
    for (const CommandInfo& info_ : kTable) {
        CommandLook look{true, false};
        switch (info_.id) {
            // Bound to a session; greyed while its information panel is shown.
            case C::InteractiveMode:
                look = {present && !info, present && active->interactiveMode};
                break;
            case C::HideLowerPanel:
                look = {present && !info, present && !active->lowerPanelVisible};
                break;
            case C::SelectMaterial:
            case C::SelectMachine:
                look.enabled = present && !info;
                break;
            case C::PasteImage:
                look.enabled = present && !info;
                break;
            // With the session's settings, with or without an image.
            case C::MakeTestCard:
            case C::CalibrateMaterial:
                look.enabled = present && !info;
                break;
            // Bound to a session.
            case C::SplitWindow:
                look = {present, present && active->splitWindow};
                break;
            case C::DisplayInfo:
                look = {present, info};
                break;
            case C::CloseSession:
            case C::Cascade:
            case C::TileHorizontal:
            case C::TileVertical:
            case C::SaveSession:
            case C::SaveSessionAs:
            case C::PrintInfo:
            case C::ExportReportPdf:
            case C::ZoomToFit:
            case C::ZoomIn:
            case C::ZoomOut:
                look.enabled = present;
                break;
            // Need an image shown as an image.
            case C::ResizeImage:
            case C::ResizeForEngraving:
            case C::FinalProcess:
            case C::SaveImages:
            case C::ExportGcode:
            case C::CopyImage:
                look.enabled = ready;
                break;
            case C::SyncZoom:
                look = {ready, present ? active->syncZoom : true};
                break;
            case C::RemoveBackground:
                look.enabled = ready && active->backgroundRemovalAvailable;
                break;
            case C::Undo:
                look.enabled = present && active->canUndo;
                break;
            case C::Redo:
                look.enabled = present && active->canRedo;
                break;
            default:
                break;
        }
        if (info_.unavailable)
            look.enabled = false;
        result.commands.emplace_back(info_.id, look);
    }
    if (present) {
        result.undoText = active->undoText;
        result.redoText = active->redoText;
    }
    return result;
}

}  // namespace halvorn
