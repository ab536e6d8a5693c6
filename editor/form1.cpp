/*
 * Builds the main window: palette, client view, menus and popups, dialog defaults, surface and
 * timer callbacks, and an application-wide key filter, then runs start-up. Start-up sizes the
 * surfaces to the screen, loads cursor bitmaps, resets tables and settings, performs New, centres
 * the window and opens a command-line file. Menu items reach their handlers through lambdas. Radio
 * items are also stored in tables indexed by number, so handlers and file loading can find them.
 * Client sizes come from the menu bar height while the window is hidden, and from the client
 * widget once it is shown.
 */
#include "editor/form1.h"

#include <QActionGroup>
#include <algorithm>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>

#include "editor/client_view.h"
#include "seams/shell.h"
#include "resources/bitmap_resources.h"
#include "sim/run_control.h"

namespace zolt {

namespace {

QAction* add_item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    // The object name is set separately from the caption, so items keep fixed names whatever their
    // captions say.
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QAction* add_check(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = add_item(menu, name, caption);
    a->setCheckable(true);
    return a;
}

// A radio group of items named prefix_first .. prefix_last with captions of
// their numbers, stored in `table` by number.
void add_radio_items(QMenu* menu, const QString& prefix, int first, int last, std::array<QAction*, 6>& table)
{
    // The group is parented to the menu, so it lives as long as the menu. Being exclusive,
    // checking one item unchecks the others.
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (int i = first; i <= last; ++i) {
        QAction* a = menu->addAction(QString::number(i));
        a->setObjectName(prefix + QString::number(i));
        a->setCheckable(true);
        group->addAction(a);
        // Items are stored under their own number, so groups starting at 1 leave index 0 unused.
        table[static_cast<std::size_t>(i)] = a;
    }
}

}  // namespace

TForm1::TForm1(FormServices services, QWidget* parent) : QMainWindow(parent), services_(services)
{
    setObjectName("Form1");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    // Disabled menus must stay readable on the grey bar.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    setPalette(pal);

    client_ = new ClientView(*this);
    client_->setObjectName("ClientArea");
    setCentralWidget(client_);
    build_menus();
    build_popups();
    // The client area starts at 577x491, but New in form1_create resizes the window again.
    set_client_size(577, 491);

    ColorDialog1.color = 0xFFFFFF;
    ColorDialog1.custom_colors = {QStringLiteral("colorA=FFFFFF"), QStringLiteral("colorB=FFFFFF")};
    ColorDialog1.full_open = true;

    DXTimer1.SetActiveOnly(false);
    // The timer is created stopped, and runs only once something enables it.
    DXTimer1.SetEnabled(false);
    DXTimer1.SetInterval(0);
    // Only DXDraw1's presents are routed to the client view here.
    DXDraw1.on_present = [this](TDirectDrawSurface& s) { client_->present(s); };
    DXTimer1.OnTimer = [this](int lag) { DXTimer1Timer(lag); };
    mm_clock = &TDXTimer::steady_ms;
    client_->on_mouse_down = [this](QMouseEvent* e) {
        // Positions are client-view coordinates rounded to whole pixels. Mouse down also passes
        // the global position.
        const QPoint p = e->position().toPoint();
        form1_mouse_down(e->button(), p.x(), p.y(), e->globalPosition().toPoint());
    };
    client_->on_mouse_move = [this](QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        form1_mouse_move(p.x(), p.y());
    };
    client_->on_mouse_up = [this](QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        form1_mouse_up(e->button(), p.x(), p.y());
    };
    client_->on_drop = [this](QDropEvent* e) {
        QStringList paths;
        // Only local-file URLs become paths. A drop with none passes an empty list, which
        // form1_drop_files ignores.
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        form1_drop_files(paths);
    };

    // KeyPreview: the window sees every key first.
    qApp->installEventFilter(this);
    // Resize events call form1_resize only from here on, so the sizing above does not. FormDestroy
    // clears the flag again.
    resize_attached_ = true;

    form1_create();
}

TForm1::~TForm1()
{
    // FormDestroy stops the timer and removes the key filter as the window goes away.
    FormDestroy();
}

void TForm1::build_menus()
{
    QMenuBar* bar = menuBar();
    File1 = bar->addMenu(QStringLiteral("ファイル"));
    File1->setObjectName("File1");
    file1_new = add_item(File1, "file1_new", QStringLiteral("新規作成"));
    file1_open = add_item(File1, "file1_open", QStringLiteral("開く"));
    file1_bg_open = add_item(File1, "file1_bg_open", QStringLiteral("背景を開く"));
    file1_save = add_item(File1, "file1_save", QStringLiteral("保存"));
    N2 = File1->addSeparator();
    N2->setObjectName("N2");
    file1_exit = add_item(File1, "file1_exit", QStringLiteral("終了"));

    disp = bar->addMenu(QStringLiteral("表示"));
    disp->setObjectName("disp");
    disp_kousa = add_item(disp, "disp_kousa", QStringLiteral("接触判定"));
    disp_trque = add_item(disp, "disp_trque", QStringLiteral("トルク"));

    exe = bar->addMenu(QStringLiteral("実行"));
    exe->setObjectName("exe");
    exe_exe = add_item(exe, "exe_exe", QStringLiteral("実行"));
    exe_stop = add_item(exe, "exe_stop", QStringLiteral("中断"));
    exe_exit = add_item(exe, "exe_exit", QStringLiteral("終了"));

    set1 = bar->addMenu(QStringLiteral("設定"));
    set1->setObjectName("set1");
    set1_bscol = add_item(set1, "set1_bscol", QStringLiteral("基本色"));
    set1_bswid = set1->addMenu(QStringLiteral("基本線幅"));
    set1_bswid->setObjectName("set1_bswid");
    add_radio_items(set1_bswid, "set1_bswid_", 1, 5, bswid_items);
    set1_gravity = set1->addMenu(QStringLiteral("重力"));
    set1_gravity->setObjectName("set1_gravity");
    add_radio_items(set1_gravity, "set1_gravity_", 0, 5, gravity_items);
    set1_friction = add_check(set1, "set1_friction", QStringLiteral("摩擦力"));
    set1_resistance = add_check(set1, "set1_resistance", QStringLiteral("抵抗力"));
    set1_edge = add_check(set1, "set1_edge", QStringLiteral("骨端反発"));
    set1_CPU = set1->addMenu(QStringLiteral("速度"));
    set1_CPU->setObjectName("set1_CPU");
    add_radio_items(set1_CPU, "set1_cpu_", 1, 5, cpu_items);
    set1_onTop = add_check(set1, "set1_onTop", QStringLiteral("最前面表示"));

    Help = bar->addMenu(QStringLiteral("ヘルプ"));
    Help->setObjectName("Help");
    help_help = add_item(Help, "help_help", QStringLiteral("ヘルプ"));
    help_version = add_item(Help, "help_version", QStringLiteral("バージョン情報"));
    Update1 = add_item(Help, "Update1", QStringLiteral("最新版"));

    connect(file1_new, &QAction::triggered, this, [this] { file1_new_click(); });
    connect(file1_exit, &QAction::triggered, this, [this] { file1_exit_click(); });
    connect(set1_bscol, &QAction::triggered, this, [this] { set1_bscol_click(); });
    // Width and speed items share the range 1..5, while gravity runs 0..5 in its own loop.
    for (int i = 1; i <= 5; ++i) {
        QAction* w = bswid_items[std::size_t(i)];
        connect(w, &QAction::triggered, this, [this, w] { set1_bswid_click(w); });
        QAction* c = cpu_items[std::size_t(i)];
        connect(c, &QAction::triggered, this, [this, c] { set1_cpu_click(c); });
    }
    for (int i = 0; i <= 5; ++i) {
        QAction* g = gravity_items[std::size_t(i)];
        connect(g, &QAction::triggered, this, [this, g] { set1_gravity_click(g); });
    }
    // Check marks follow the settings, not Qt's own toggling.
    connect(set1_friction, &QAction::triggered, this, [this] { set1_friction_Click(); });
    connect(set1_resistance, &QAction::triggered, this, [this] { set1_resistanceClick(); });
    connect(set1_edge, &QAction::triggered, this, [this] { set1_edge_Click(); });
    connect(set1_onTop, &QAction::triggered, this, [this] { set1_onTopClick(); });
    connect(exe_exe, &QAction::triggered, this, [this] { exe_exe_click(); });
    connect(exe_stop, &QAction::triggered, this, [this] { exe_stop_click(); });
    connect(exe_exit, &QAction::triggered, this, [this] { exe_exit_click(); });
    connect(disp_kousa, &QAction::triggered, this, [this] { disp_kousa_click(); });
    connect(disp_trque, &QAction::triggered, this, [this] { disp_trque_click(); });
    connect_document_commands();
    connect(help_help, &QAction::triggered, this, [this] { help_help_Click(); });
    connect(help_version, &QAction::triggered, this, [this] { help_version_Click(); });
    connect(Update1, &QAction::triggered, this, [this] { Update1Click(); });
}

void TForm1::build_popups()
{
    hinge = new QMenu(this);
    hinge->setObjectName("hinge");
    hinge_stay = add_check(hinge, "hinge_stay", QStringLiteral("位置固定"));

    arm = new QMenu(this);
    arm->setObjectName("arm");
    arm_color = add_item(arm, "arm_color", QStringLiteral("色"));
    arm_width = arm->addMenu(QStringLiteral("太さ"));
    arm_width->setObjectName("arm_width");
    add_radio_items(arm_width, "arm_width_", 1, 5, arm_width_items);
    arm_delete = add_item(arm, "arm_delete", QStringLiteral("削除"));
    arm_kousa = add_check(arm, "arm_kousa", QStringLiteral("接触判定"));
    arm_cancel = add_item(arm, "arm_cancel", QStringLiteral("キャンセル"));

    trq1 = new QMenu(this);
    trq1->setObjectName("trq1");
    trq1_trq = trq1->addMenu(QStringLiteral("トルク"));
    trq1_trq->setObjectName("trq1_trq");
    auto* group = new QActionGroup(trq1_trq);
    // Positive levels are listed before negative ones. Each level is stored at index level + 5, so
    // -5 goes to 0 and 5 to 10.
    const int order[] = {0, 1, 2, 3, 4, 5, -1, -2, -3, -4, -5};
    for (int level : order) {
        QAction* a = trq1_trq->addAction(QString::number(level));
        // Negative levels are named with an "m", so -3 becomes trq1_trq_m3.
        a->setObjectName(level < 0 ? QStringLiteral("trq1_trq_m%1").arg(-level) : QStringLiteral("trq1_trq_%1").arg(level));
        a->setCheckable(true);
        a->setData(level);  // the item's Tag
        group->addAction(a);
        trq1_items[std::size_t(level + 5)] = a;
        connect(a, &QAction::triggered, this, [this, a] { trq1_trq_click(a); });
    }
    // Both popups update their check marks on aboutToShow, so they reflect the current selection
    // each time they open.
    connect(trq1, &QMenu::aboutToShow, this, [this] { trq1_popup(); });
    connect(hinge_stay, &QAction::triggered, this, [this] { hinge_stay_click(); });
    connect(arm, &QMenu::aboutToShow, this, [this] { arm_popup(); });
    connect(arm_color, &QAction::triggered, this, [this] { arm_color_click(); });
    connect(arm_delete, &QAction::triggered, this, [this] { arm_delete_click(); });
    connect(arm_kousa, &QAction::triggered, this, [this] { arm_kousa_click(); });
    connect(arm_cancel, &QAction::triggered, this, [this] { arm_cancel_click(); });
    for (int i = 1; i <= 5; ++i) {
        QAction* w = arm_width_items[std::size_t(i)];
        connect(w, &QAction::triggered, this, [this, w] { arm_width_click(w); });
    }
}

int TForm1::menu_bar_height() const
{
    QMenuBar* bar = menuBar();
    const int hfw = bar->heightForWidth(width());
    // A non-positive height-for-width answer falls back to the bar's size hint.
    return hfw > 0 ? hfw : bar->sizeHint().height();
}

// A hidden window gets no resize events, so its layout is stale until shown:
// work the client area out from the menu bar then.
QSize TForm1::client_size() const
{
    if (isVisible())
        return client_->size();
    // Works the client area out from the menu bar: a hidden 800x600 window with a 22-pixel bar
    // gives 800x578. The height never goes below 0.
    return QSize(width(), std::max(0, height() - menu_bar_height()));
}

void TForm1::set_client_size(int width, int height)
{
    // Once shown, the extra is everything around the client widget; while hidden, it is just the
    // menu bar. For example, 577x491 with a 22-pixel bar resizes the window to 577x513.
    const QSize extra = isVisible() ? size() - client_->size() : QSize(0, menu_bar_height());
    resize(width + extra.width(), height + extra.height());
    if (layout())
        layout()->activate();
}

void TForm1::set_outer_size(int width, int height)
{
    // Takes the window frame off the requested outer size. For example, 1440x810 with a frame
    // adding 8x31 resizes to 1432x779.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(width - frame.width(), height - frame.height());
    if (layout())
        layout()->activate();
}

void TForm1::form1_create()
{
    Shell& shell = *services_.shell;
    setWindowTitle(QString());

    const QString program_dir = shell.program_dir();
    OpenDialog1.initial_dir = program_dir;
    SaveDialog1.initial_dir = program_dir;
    OpenSamDialog1.initial_dir = program_dir;

    setAcceptDrops(true);
    client_->setAcceptDrops(true);

    const QSize screen = shell.screen_size();
    // DXDraw1 and DXDraw2 are sized to the whole screen. DXDraw3 is not sized here.
    DXDraw1.SetSize(screen.width(), screen.height());
    DXDraw2.SetSize(screen.width(), screen.height());

    cursor_image = std::make_unique<QImage>();
    cursor_mask = std::make_unique<QImage>();
    bg_picture.clear();
    cursor_rect = QRect(0, 0, 20, 20);
    // Missing cursor bitmaps only cost the pointer stamp.
    *cursor_image = load_bitmap_resource(QStringLiteral("csr1"));
    *cursor_mask = load_bitmap_resource(QStringLiteral("csr2"));

    // show_default_settings copies flags from model.settings into the check items, so the settings
    // are reset first.
    model.values = ValueTables{};
    model.settings = default_settings();
    // Speed item 5 is shown here, but the New below shows item 4, which stays unless a
    // command-line file changes it.
    show_default_settings(cpu_items[5]);

    DXDraw1.Initialize();
    DXDraw2.Initialize();
    DXDraw3.Initialize();

    size_to_three_quarters();

    // New sets the final window size before centring, so the window is centred at that size.
    file1_new_click();
    // The window is created centred on the screen, at the size New gave it.
    centre_on_screen();

    // The command-line file comes last, so it replaces New's document and background.
    open_command_line_file();
}

void TForm1::FormDestroy()
{
    cursor_image.reset();
    cursor_mask.reset();
    bg_picture.clear();
    resize_attached_ = false;
    qApp->removeEventFilter(this);
    // Stops the timer so no further ticks reach DXTimer1Timer.
    DXTimer1.SetEnabled(false);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (resize_attached_)
        form1_resize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Only F1 pressed in a widget of this window is taken. It is consumed, with code 112
        // passed to FormKeyDown, and all other keys go on as usual.
        if (w && w->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F1) {
                FormKeyDown(112);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::set_edit_menus()
{
    // Edit state is the reverse of run state: the display menu and Execute are enabled, while Stop
    // and Exit are disabled.
    disp->setEnabled(true);
    disp->menuAction()->setEnabled(true);
    exe_exe->setEnabled(true);
    exe_stop->setEnabled(false);
    exe_exit->setEnabled(false);
}

void TForm1::set_run_menus()
{
    disp->setEnabled(false);
    disp->menuAction()->setEnabled(false);
    exe_exe->setEnabled(false);
    exe_stop->setEnabled(true);
    exe_exit->setEnabled(true);
}

// The settings commands as if the user chose the defaults, so the menus show them.
void TForm1::show_default_settings(QAction* speed_item)
{
    // Width item 3 and gravity item 1 are fixed choices, while the three check items copy the
    // flags in model.settings.
    set1_bswid_click(bswid_items[3]);
    set1_gravity_click(gravity_items[1]);
    set1_friction->setChecked(model.settings.friction);
    set1_resistance->setChecked(model.settings.resistance);
    set1_edge->setChecked(model.settings.edge_bounce);
    set1_cpu_click(speed_item);
}

// Sizes only: New keeps the window where the user put it.
void TForm1::size_to_three_quarters()
{
    const QSize screen = services_.shell->screen_size();
    // Uses integer three quarters of the screen: 1366x768 gives an outer size of 1024x576.
    set_outer_size(3 * screen.width() / 4, 3 * screen.height() / 4);
}

void TForm1::file1_new_click()
{
    // The timer stops before the model is reset, so no tick runs on a half-reset model.
    DXTimer1.SetEnabled(false);
    exe->setEnabled(true);
    set_edit_menus();
    reset_model(model);

    show_default_settings(cpu_items[4]);

    // The window leaves the maximised, minimised and full-screen states first so the resize to
    // three quarters takes effect.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    size_to_three_quarters();

    // The background comes last; it sets doc_name and ends with form1_resize.
    load_default_background();
}

}  // namespace zolt
