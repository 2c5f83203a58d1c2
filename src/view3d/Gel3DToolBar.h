#pragma once

class QToolBar;

/// Command numbers of the 3D view's window.
namespace Gel3DCommand
{
constexpr int kSynchronisation = 39108;
constexpr int kStack = 39202;
constexpr int kVisibility = 39203;
constexpr int kNext = 39204;
constexpr int kPrevious = 39205;
constexpr int kAnimate = 39206;
constexpr int kAnimateLast = 39208;
constexpr int kShapeCrossed = 39211;
constexpr int kShapeOutlined = 39212;
constexpr int kShapeFilled = 39213;
constexpr int kShapeNone = 39214;
constexpr int kAxes = 39215;
constexpr int kToolRotation = 39216;
constexpr int kToolZoom = 39217;
constexpr int kToolTranslation = 39219;
constexpr int kToolTranslateXY = 39220;
constexpr int kToolTranslateX = 39221;
constexpr int kToolTranslateY = 39222;
constexpr int kToolTranslateZ = 39223;
constexpr int kDefaultView = 39224;
constexpr int kWireframe = 39225;
constexpr int kSmooth = 39226;
constexpr int kLights = 39227;
constexpr int kPixels = 39228;
constexpr int kSquare = 39229;
constexpr int kNormalized = 39230;
constexpr int kRotateLeft = 39231;
constexpr int kRotateRight = 39232;
constexpr int kRotateUp = 39233;
constexpr int kRotateDown = 39234;
constexpr int kRotateDefault = 39235;
constexpr int kZoomIn = 39236;
constexpr int kZoomOut = 39237;
constexpr int kZoomDefault = 39238;
constexpr int kAutoRotate = 39239;
constexpr int kCoordinates = 39241;
constexpr int kGrid = 39242;
constexpr int kContrastUp = 39243;
constexpr int kContrastDown = 39244;
constexpr int kContrastDefault = 39245;
constexpr int kMoreOpaque = 39246;
constexpr int kLessOpaque = 39247;
constexpr int kOpacityDefault = 39248;
constexpr int kTransparentMode = 39249;
constexpr int kColourRed = 39250;
constexpr int kColourGreen = 39251;
constexpr int kColourNone = 39255;
constexpr int kSetReference = 39256;
constexpr int kPalettes = 39257;
constexpr int kPaletteGray = 39258;
constexpr int kPaletteWhite = 39270;
constexpr int kToolsPopup = 39271;
constexpr int kTransparencyPopup = 39272;
constexpr int kDisplayPopup = 39273;
constexpr int kStackPopup = 39274;
constexpr int kToolPeakSelection = 39275;
} // namespace Gel3DCommand

/// What the enable and check states of the 3D view's toolbar depend on.
struct Gel3DToolState
{
    int runCount = 0;
    bool stacked = false;
    bool transparent = false;
    bool animating = false;
    bool autoRotating = false;
    int peakShape = 3; // 1 filled, 2 crossed, 3 outlined, -1 none
    bool axes = false;
    bool grid = false;
    bool coordinates = false;
    bool wireframe = false;
    bool smooth = true;
    bool lights = true;
    bool pixels = false;
    bool squareSize = false;
    bool normalizedSize = false;
    int transparencyColourCommand = Gel3DCommand::kColourGreen;
};

/// Appends the split buttons "Tools", "Stack" and "Display Options" with their pop-ups.
void AddGel3DTools(QToolBar& bar);
/// The combo "Synchronisation" (39108) with "Peaks" and "Region", mode selected.
void AddGel3DSynchronisationCombo(QToolBar& bar, int mode);
/// The enable and check states of the view's commands.
void UpdateGel3DToolStates(QToolBar& bar, const Gel3DToolState& state);
