#pragma once
// The pane below a window's content that lists the git commands its runner ran, newest at the
// bottom and always in view, with the window's status line and the log's copy, export and clear
// buttons in its header.

#include "Models/TranscriptListModel.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;

namespace brindlemoor {

class TranscriptPane final : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptPane(QWidget *parent = nullptr);

    // Shows the entries and scrolls the newest into view.
    void reload(const QList<GitTranscriptEntry> &entries);

    [[nodiscard]] QLabel *statusLabel() const { return m_statusLabel; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    [[nodiscard]] QPushButton *exportButton() const { return m_export; }
    [[nodiscard]] QPushButton *clearButton() const { return m_clear; }
    [[nodiscard]] TranscriptListModel &model() { return m_model; }

private:
    TranscriptListModel m_model;
    QLabel *m_title = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_clear = nullptr;
    QTableView *m_table = nullptr;
};

} // namespace brindlemoor
