#pragma once

namespace halvorn {

/// Every command of the program by its number. The same number means the same command from the
/// menu bar, the toolbar, the button bar, a session's bars or its panels.
enum class CommandId : int {
    None = 0,
    // File
    NewSession = 40001,
    OpenSession = 40002,
    SaveSession = 40003,
    SaveSessionAs = 40004,
    OpenImage = 40006,
    SaveImages = 40007,
    PrintInfo = 40008,
    SystemPreferences = 40009,
    RecentFiles = 40010,
    Exit = 40011,
    // Session
    SelectMaterial = 40022,
    SelectMachine = 40023,
    CloneSession = 40024,
    ResizeImage = 40026,
    FinalProcess = 40027,
    InteractiveMode = 40028,
    ImportParameters = 40029,
    ExportParameters = 40030,
    HideLowerPanel = 40031,
    DisplayInfo = 40032,
    CopyImage = 40034,
    // Window
    SplitWindow = 40035,
    ZoomToFit = 40036,
    SyncZoom = 40037,
    Cascade = 40038,
    TileHorizontal = 40039,
    TileVertical = 40040,
    // Help
    IntroVideo = 40045,
    About = 40046,
    SelectLanguage = 40047,
    // Panel buttons and aliases
    ExportParametersAlt = 40108,
    ImportParametersPanel = 40109,
    ExportParametersPanel = 40110,
    PasteImage = 40147,
    RemoveBackground = 40203,
    /// File menu, under "Print Info / Images": the report page as a PDF file.
    ExportReportPdf = 40222,
    /// File menu, under "Save Images...": the engraved image as raster G-code.
    ExportGcode = 41550,
    /// Session menu, under "Resize Image...": the resize dialog at the engraver's resolution
    /// for a size to engrave at (also the advice bar's button).
    ResizeForEngraving = 40223,
    // Sessions and help of the frame
    /// Session menu: closes the active session (asking about unsaved work).
    CloseSession = 41100,
    /// Help menu: the guide to the workflow, in the system's browser.
    GettingStarted = 41101,
    // Test cards and the calibration of materials (Session menu)
    /// A test card engraved with the session's settings, saved with its layout file (and its
    /// G-code).
    MakeTestCard = 41696,
    /// A user material fitted to photographs of a burned test card.
    CalibrateMaterial = 41697,
    // The active view's zoom and the session's history
    ZoomIn = 41200,
    ZoomOut = 41201,
    Undo = 41202,
    Redo = 41203,
    // Session-window controls
    Comments = 1003,
    /// Recent-file entries: RecentFirst + i.
    RecentFirst = 46000,
};

inline constexpr int kRecentFileCommands = 10;

}  // namespace halvorn
