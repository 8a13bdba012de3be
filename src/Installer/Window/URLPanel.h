// The installer's link panel: a borderless label naming the wizard that opens the maker's
// web site in the default browser, underlined while the mouse is over it.
#pragma once

#include <QLabel>
#include <QString>

class TURLPanel : public QLabel {
public:
    // address: what a click opens; nothing when it is empty. The owner sets the text.
    TURLPanel(const QString& address, QWidget* parent);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetUnderline(bool on);
    QString FAddress;
};
