#pragma once
// The one window of the program's open-source notices: the components on the left, the chosen one's
// name, version, licence and full notice on the right. Closing it (Escape too) hides it with its
// selection.

#include "Windows/OpenSourceComponent.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace brindlemoor {

class AcknowledgementsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit AcknowledgementsWindow(QList<OpenSourceComponent> components = OpenSourceComponent::acknowledged(),
                                    QWidget *parent = nullptr);

    // Centred when not yet visible, then shown in front.
    void present();
    [[nodiscard]] const OpenSourceComponent *selectedComponent() const;
    void selectComponent(const QString &id);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showSelection();

    QList<OpenSourceComponent> m_components;
    QListWidget *m_list;
    QWidget *m_detail;
    QLabel *m_name;
    QLabel *m_version;
    QLabel *m_summary;
    QPushButton *m_sourceButton;
    QPlainTextEdit *m_text;
};

} // namespace brindlemoor
