/*
 * Declares the icon names and the element that draws one of them. A caller constructs an `Icon`
 * from a name or an asset path and chains setters, which just store values; the theme is consulted
 * when the frame lays the icon out. `FoundIcons` is app-wide state shared by icons built from a
 * path, while kit icons bypass it.
 */
#pragma once
// The kit's icons: 307 stroked 24 × 24 SVGs served by the kit's asset source as
// "icons/{name}.svg", drawn as masks tinted with a theme colour at one of six
// sizes. An icon from another asset path is looked up once (FoundIcons) and a
// missing one is drawn as "image-off" in the danger colour.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/base/color.h"
#include "ui/element/element.h"
#include "ui/element/svg.h"

namespace nuvo_component::primitives::icon {

// Values are implicit and run without gaps from 0 to 306, so inserting a name shifts the number of
// each one after it. Code that stores these numbers, or a table indexed by them, has to follow
// such a change.
enum class IconName : uint16_t {
    AArrowDown,
    AArrowUp,
    Accessibility,
    Activity,
    AlarmClock,
    AlignCenter,
    AlignCenterHorizontal,
    AlignCenterVertical,
    AlignEndHorizontal,
    AlignEndVertical,
    AlignHorizontalDistributeCenter,
    AlignJustify,
    AlignLeft,
    AlignRight,
    AlignStartHorizontal,
    AlignStartVertical,
    AlignVerticalDistributeCenter,
    AppWindow,
    Archive,
    ArrowDownLeft,
    ArrowDownUp,
    ArrowDownToDot,
    ArrowDownToLine,
    ArrowDownWideNarrow,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    ArrowUpFromDot,
    ArrowUpNarrowWide,
    ArrowUpRight,
    ArrowUp,
    AtSign,
    AudioLines,
    Ban,
    Battery,
    Bell,
    Bold,
    BookOpen,
    Bookmark,
    Bot,
    Box,
    Braces,
    Brush,
    Bug,
    CalendarDays,
    CalendarRange,
    Calendar,
    Camera,
    Captions,
    CaptionsOff,
    CaseSensitive,
    ChartArea,
    ChartBar,
    ChartCandlestick,
    ChartColumn,
    ChartLine,
    ChartPie,
    CheckCheck,
    ChartGantt,
    Check,
    ChevronDown,
    ChevronLeft,
    ChevronRight,
    ChevronUp,
    ChevronsLeft,
    ChevronsLeftRight,
    ChevronsRight,
    ChevronsUpDown,
    CircleAlert,
    CircleCheck,
    CircleDashed,
    CircleDot,
    CircleDotDashed,
    CircleHelp,
    CirclePause,
    CircleStop,
    CircleX,
    Circle,
    ClipboardCheck,
    Clipboard,
    Clock,
    CloudAlert,
    CloudCheck,
    CloudOff,
    Cloud,
    CloudUpload,
    Code,
    Columns2,
    Columns3,
    Command,
    Compass,
    Contrast,
    Copy,
    CornerDownRight,
    Cpu,
    CreditCard,
    Crop,
    Crosshair,
    Database,
    Delete,
    Dices,
    DollarSign,
    Dot,
    Download,
    EllipsisVertical,
    Ellipsis,
    Eraser,
    ExternalLink,
    EyeOff,
    Eye,
    FileArchive,
    FileAudio,
    FileCode,
    FileCog,
    FileImage,
    FileJson,
    FilePlus,
    FileSpreadsheet,
    FileTerminal,
    FileText,
    File,
    FileType,
    FileVideoCamera,
    Filter,
    Fingerprint,
    Flag,
    FolderOpen,
    FolderPlus,
    Folder,
    Forward,
    Frame,
    Frown,
    Fullscreen,
    Gauge,
    GitBranch,
    GitCommitHorizontal,
    GitMerge,
    GitPullRequest,
    GitPullRequestClosed,
    GitPullRequestDraft,
    Globe,
    GripHorizontal,
    GripVertical,
    Hand,
    HardDrive,
    Hash,
    Heading,
    Heading1,
    Heading2,
    Heading3,
    Headphones,
    Heart,
    Hexagon,
    History,
    Hourglass,
    House,
    Image,
    ImageOff,
    Inbox,
    Info,
    Italic,
    Kanban,
    Key,
    Keyboard,
    Languages,
    Laugh,
    Layers,
    LayoutDashboard,
    LayoutGrid,
    Library,
    Lightbulb,
    Link,
    ListChecks,
    ListOrdered,
    ListTodo,
    List,
    LoaderCircle,
    LockOpen,
    Lock,
    LogIn,
    LogOut,
    Mail,
    MapPin,
    Map,
    Maximize2,
    Meh,
    MemoryStick,
    Menu,
    Merge,
    MessageSquare,
    MessageSquareDiff,
    MessageSquareWarning,
    MicOff,
    Mic,
    Minimize2,
    Minus,
    Monitor,
    Moon,
    MousePointer2,
    Move,
    MoveUpRight,
    Music,
    Network,
    NotebookPen,
    OctagonAlert,
    Package,
    Palette,
    PanelBottom,
    PanelLeft,
    PanelRight,
    Paperclip,
    Pause,
    PenLine,
    PenTool,
    Pencil,
    PhoneOff,
    Phone,
    PictureInPicture2,
    Pipette,
    PinOff,
    Pin,
    Play,
    Plus,
    Power,
    Printer,
    Puzzle,
    Quote,
    Redo2,
    RedoDot,
    RefreshCw,
    Regex,
    Repeat,
    Repeat1,
    Reply,
    ReplyAll,
    Rocket,
    RotateCcw,
    RotateCw,
    Rows2,
    Save,
    Scissors,
    ScreenShare,
    ScreenShareOff,
    Search,
    SearchX,
    Send,
    Server,
    Settings,
    Shapes,
    Share2,
    Shield,
    Shuffle,
    SkipBack,
    SkipForward,
    Slash,
    SlidersHorizontal,
    Smartphone,
    Smile,
    SmilePlus,
    Sparkles,
    Spline,
    SquareCheck,
    Square,
    SquareFunction,
    SquarePen,
    SquareRoundCorner,
    Star,
    StepForward,
    StickyNote,
    Strikethrough,
    Sun,
    Table,
    Tag,
    Target,
    Terminal,
    ThumbsDown,
    ThumbsUp,
    Timer,
    Trash2,
    TrendingDown,
    TrendingUp,
    TriangleAlert,
    Type,
    Underline,
    Undo2,
    Upload,
    User,
    UserPlus,
    Users,
    Variable,
    VideoOff,
    Video,
    Volume,
    Volume1,
    Volume2,
    VolumeX,
    Wallet,
    WandSparkles,
    WholeWord,
    WifiOff,
    Wifi,
    Workflow,
    Wrench,
    X,
    Zap,
    ZoomIn,
    ZoomOut,
};

// Equals the last enumerator plus one: `ZoomOut` is 306. It is written by hand, so adding or
// removing a name means changing it as well.
inline constexpr size_t kIconCount = 307;

// The kebab-case name ("a-arrow-down") and the asset path ("icons/a-arrow-down.svg").
std::string_view name(IconName icon);
// Returns an owned string, which `Icon` keeps as its path; `name` returns just a view.
std::string path(IconName icon);

// Drawn sizes in px at a text scale of 1, by size index.
inline constexpr std::array<float, 6> kIconSizes = {12, 14, 16, 20, 24, 32};

// Remembers for each looked-up asset path whether the App's source had it.
struct FoundIcons {
    // The transparent comparator `std::less<>` lets `find` take a `string_view` directly, so the
    // lookup made at each layout of a non-kit icon builds no temporary string.
    std::map<std::string, bool, std::less<>> found;
};

// Describes one icon for one place in the tree. The setters return the icon itself for chaining
// and can come in any order, but they must precede `request_layout`, which reads the values they
// store.
class Icon : public ui::Element {
public:
    explicit Icon(IconName icon);
    // An SVG from another asset path, looked up before it is drawn.
    static Icon from_path(std::string asset_path);

    // Left unset, the icon takes the theme's text colour. A missing asset overrides the colour
    // given here.
    Icon& color(ui::Hsla c) {
        color_ = c;
        return *this;
    }
    // Names a hover group and the tint to use while that group is hovered, for example a row that
    // lights up its icon. It replaces the normal colour just for painting.
    Icon& group_hover(std::string group, ui::Hsla c) {
        group_hover_ = {{std::move(group), c}};
        return *this;
    }
    // An angle in radians, so a quarter turn is π/2, about 1.571.
    Icon& rotation(float radians) {
        rotation_ = radians;
        return *this;
    }
    // Scales the drawing on top of the size index. The side given to layout does not include it,
    // so a scale of 1.5 on a 16 px icon still reserves 16 px.
    Icon& scale(float s) {
        scale_ = s;
        return *this;
    }
    // An index into `kIconSizes`, not a pixel count: 3 means 20 px. Values above 5 are drawn as
    // index 5, so passing 16 gives 32 px.
    Icon& size(uint8_t index) {
        size_ = index;
        return *this;
    }

    // Creates `svg_` afresh from the stored settings, and has to run before `prepaint` and
    // `paint`, which both work on that element.
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
    void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
    void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

private:
    // Private because it leaves the path empty; `from_path` uses it and then fills the path in.
    Icon() = default;
    std::string path_;
    std::optional<ui::Hsla> color_;
    std::optional<std::pair<std::string, ui::Hsla>> group_hover_;
    // Empty means no rotation was asked for. With the scale also at 1, the SVG then gets no
    // transform at all; if just the scale differs, the angle counts as 0.
    std::optional<float> rotation_;
    float scale_ = 1;
    // Index 2 is 16 px at a text scale of 1.
    uint8_t size_ = 2;
    // True skips the asset lookup, so a kit icon is drawn without asking the source. `from_path`
    // clears it.
    bool kit_icon_ = true;
    ui::Svg svg_;
    // The colour settled by `request_layout`, including the danger colour of a missing asset;
    // `paint` starts from it and may swap in the hover tint.
    ui::Hsla painted_{};
};

// Whether the App's source serves `path`, asked once per path and remembered;
// a missing path is logged at error level the first time.
bool icon_present(std::string_view path, ui::App& app);

}  // namespace nuvo_component::primitives::icon
