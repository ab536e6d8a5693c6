#pragma once
#include <QDialog>

class QPushButton;

namespace zolt {

// The About box.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* owner);
    QPushButton* Button1 = nullptr;
    void Button1Click();
};

}  // namespace zolt
