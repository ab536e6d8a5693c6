#pragma once
// The main window: owns the skeleton model, the three drawing surfaces, the
// frame timer and the background picture. Handlers are split by concern
// over several files (form1_*.cpp, scene.cpp, settings_commands.cpp ...).

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "documents/jpeg/jpeg_picture.h"
#include "seams/prompts.h"
#include "mDialogs/sam_dialogs.h"
#include "render/dxdraw.h"
#include "render/dxtimer.h"
#include "sim/model.h"

class QActionGroup;

namespace zolt {

class HelpSystem;
class Shell;
class ClientView;

inline constexpr char app_title[] = "Quillwork";
inline constexpr char help_file_name[] = "Zolt.hlp";
inline constexpr char download_page[] = "https://quillwork.example.org/download/";

struct FormServices {
    Prompts* prompts = nullptr;
    Shell* shell = nullptr;
    HelpSystem* help = nullptr;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(FormServices services, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- model (owned for the window's lifetime)
    Model model;
    QString doc_name;
    QString open_path;
    JpegPicture bg_picture;
    bool bg_present = false;
    bool on_top = false;
    QSize saved_client;
    std::uint32_t last_present = 0;

    // ---- surfaces and timer
    TDXDraw DXDraw1, DXDraw2, DXDraw3;
    TDXTimer DXTimer1;

    // ---- cursor bitmaps, null when their resources failed to load
    std::unique_ptr<QImage> cursor_image;
    std::unique_ptr<QImage> cursor_mask;
    QRect cursor_rect;

    // ---- dialogs' remembered state
    FileDialogSpec OpenDialog1, SaveDialog1;  // OpenSamDialog1, SaveSamDialog1: documents block
    ColourDialogSpec ColorDialog1;

    // ---- menus
    QMenu *File1 = nullptr, *disp = nullptr, *exe = nullptr, *set1 = nullptr, *Help = nullptr;
    QAction *file1_new = nullptr, *file1_open = nullptr, *file1_bg_open = nullptr, *file1_save = nullptr,
            *N2 = nullptr, *file1_exit = nullptr;
    QAction *disp_kousa = nullptr, *disp_trque = nullptr;
    QAction *exe_exe = nullptr, *exe_stop = nullptr, *exe_exit = nullptr;
    QAction *set1_bscol = nullptr, *set1_friction = nullptr, *set1_resistance = nullptr, *set1_edge = nullptr,
            *set1_onTop = nullptr;
    QMenu *set1_bswid = nullptr, *set1_gravity = nullptr, *set1_CPU = nullptr;
    QAction *help_help = nullptr, *help_version = nullptr, *Update1 = nullptr;

    // Radio-group item tables, searched by the handlers for their sender.
    std::array<QAction*, 6> bswid_items{};    // 1..5
    std::array<QAction*, 6> gravity_items{};  // 0..5
    std::array<QAction*, 6> cpu_items{};      // 1..5
    std::array<QAction*, 6> arm_width_items{};  // 1..5

    // Popups
    QMenu *hinge = nullptr, *arm = nullptr, *trq1 = nullptr;
    QAction* hinge_stay = nullptr;
    QAction *arm_color = nullptr, *arm_delete = nullptr, *arm_kousa = nullptr, *arm_cancel = nullptr;
    QMenu* arm_width = nullptr;
    QMenu* trq1_trq = nullptr;
    std::array<QAction*, 11> trq1_items{};  // level -5..5 at index level + 5

    // ---- client area
    QSize client_size() const;
    int menu_bar_height() const;
    void set_client_size(int width, int height);
    void set_outer_size(int width, int height);
    ClientView* client_view() const { return client_; }

    // ---- start-up and the window's own commands
    void form1_create();
    void FormDestroy();
    void FormKeyDown(int key);
    void help_help_Click();
    void help_version_Click();
    void Update1Click();
    void file1_exit_click();
    void file1_new_click();
    void show_default_settings(QAction* speed_item);
    void size_to_three_quarters();

    // ---- settings commands
    void set1_bscol_click();
    void set1_bswid_click(QAction* sender);
    void set1_gravity_click(QAction* sender);
    void set1_friction_Click();
    void set1_resistanceClick();
    void set1_edge_Click();
    void set1_cpu_click(QAction* sender);
    void set1_onTopClick();

    // ---- scene
    void form1_resize();
    void FormPaint();
    void draw1(bool show_cursor);
    void draw2();
    void line(int bone, std::uint32_t colour);
    void stamp_pointer(TDirectDrawSurfaceCanvas& canvas);
    QString edit_caption() const;
    QString caption_head() const;
    QPoint pointer_client_pos();
    bool dragging = false;

    // ---- backgrounds
    void load_default_background();
    // Throws PictureError; `before_resize` is the caller's own step.
    template <typename Step>
    void apply_background_file(const QString& path, Step before_resize);
    void apply_background_file(const QString& path);
    void open_command_line_file();
    void centre_on_screen();

    // ---- run control and the run's window side
    void exe_exe_click();
    void exe_stop_click();
    void exe_exit_click();
    void DXTimer1Timer(int lag_count);
    QString run_caption() const;
    void hinge_stay_click();
    void trq1_trq_click(QAction* sender);
    void trq1_popup();
    bool grabbing = false;
    QPoint grab_pos;
    // Milliseconds for frame throttling and the contact memory; tests replace it.
    std::function<std::uint32_t()> mm_clock;

    // ---- mouse editing
    void form1_mouse_down(Qt::MouseButton button, int X, int Y, QPoint screen_pos);
    void form1_mouse_move(int X, int Y);
    void form1_mouse_up(Qt::MouseButton button, int X, int Y);
    int drag_mode = 1;
    float drag_d1 = 0;
    float drag_len = 0;
    float drag_angle = 0;
    QPoint popup_pos;

    // ---- display menu and bone popup
    void disp_kousa_click();
    void disp_trque_click();
    void arm_popup();
    void arm_color_click();
    void arm_width_click(QAction* sender);
    void arm_delete_click();
    void arm_kousa_click();
    void arm_cancel_click();

    // ---- documents: skeleton files, background dialog, drops
    void file1_open_Click();
    void file1_save_click();
    // Opens the skeleton file at `open_path`; reports its own failures.
    bool file_open();
    void file1_bg_open_click();
    void form1_drop_files(const QStringList& paths);
    void connect_document_commands();

    // ---- documents (file_commands.cpp, background.cpp)
    TOpenSamDialog OpenSamDialog1;
    TSaveSamDialog SaveSamDialog1;

    // ---- run state of the menus
    void set_edit_menus();
    void set_run_menus();

    // Counts frames shown in the client area (tests watch it).
    int presented_frames = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_menus();
    void build_popups();
    // Reads a JPEG file once into `bg_picture` and the background surface.
    void load_background(const QString& path);

    FormServices services_;
    ClientView* client_ = nullptr;
    bool resize_attached_ = false;
};

template <typename Step>
void TForm1::apply_background_file(const QString& path, Step before_resize)
{
    load_background(path);
    before_resize();
    form1_resize();
    bg_present = true;
}

}  // namespace zolt
