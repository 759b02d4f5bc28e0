#pragma once
// The program's own preview of working-copy files: images decoded under a pixel limit, text shown as
// plain text, anything else named with its size. Files are read off the GUI thread and never handed
// to another program, which could run them.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;

namespace brindlemoor {

struct FilePreviewContent {
    static constexpr qint64 textLimitBytes = 1024 * 1024;
    static constexpr qint64 imagePixelLimit = 64LL * 1024 * 1024;

    enum class Kind { image, text, binary, missing };
    Kind kind = Kind::missing;
    QImage image;
    QString text;
    qint64 byteCount = 0;
    bool textCut = false;

    // Reads the file; never throws.
    [[nodiscard]] static FilePreviewContent read(const QString &path);
};

class WorkingCopyPreview final : public QWidget {
    Q_OBJECT
public:
    explicit WorkingCopyPreview(QWidget *parent = nullptr);

    // Shows the first file (a list beside it picks another) and brings the window up.
    void showFiles(const QStringList &absolutePaths);
    [[nodiscard]] const QStringList &files() const { return m_files; }
    [[nodiscard]] const std::optional<FilePreviewContent> &shown() const { return m_shown; }

signals:
    void contentShown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void load(int index);
    void present(const FilePreviewContent &content);

    QStringList m_files;
    quint64 m_generation = 0;
    std::optional<FilePreviewContent> m_shown;
    QListWidget *m_list;
    QStackedWidget *m_stack;
    QLabel *m_image;
    QPlainTextEdit *m_text;
    QLabel *m_note;
};

} // namespace brindlemoor
