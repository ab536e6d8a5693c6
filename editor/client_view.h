#pragma once
// The client area: shows the presented display surface and hands every mouse
// event, key and drop to the main window.

#include <QWidget>
#include <functional>

namespace zolt {

class TForm1;
class TDirectDrawSurface;

class ClientView : public QWidget {
    Q_OBJECT
public:
    explicit ClientView(TForm1& form);

    // Called by the display surface's present.
    void present(TDirectDrawSurface& surface);

    std::function<void(QMouseEvent*)> on_mouse_down, on_mouse_move, on_mouse_up;
    std::function<void(QDropEvent*)> on_drop;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TForm1& form_;
    TDirectDrawSurface* shown_ = nullptr;
    bool in_paint_ = false;
    bool pending_ = false;
};

}  // namespace zolt
