/*
 * Shows one file at a time on one of three stacked pages: a scrolled image, plain text or a
 * centred note. Picking a row runs load, which puts up a loading note and has
 * FilePreviewContent::read work in an engine call; present then turns the result into a page. The
 * read knows only a path and touches no widget, which lets it run away from the GUI thread. load
 * and closeEvent both raise m_generation, and a call counts as current only while its own number
 * is still the latest.
 */
#include "MainWindow/WorkingCopyPreview.h"

#include "Diff/DiffDocument.h"
#include "Support/EngineCall.h"
#include "Theme/FormLayout.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>

namespace brindlemoor {

// Tries the file as an image, then as binary, then as text. The kind starts as missing, so a
// folder or a file that cannot be opened returns early with that kind and a byte count of 0.
FilePreviewContent FilePreviewContent::read(const QString &path)
{
    FilePreviewContent content;
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return content;
    content.byteCount = info.size();
    {
        QImageReader reader(&file);
        const QSize size = reader.size();
        // The size is checked before decoding, so an oversized image never takes up its memory.
        // The product is made in 64 bits because it could overflow an int. 8192 x 8192 is exactly
        // the limit and passes; 10000 x 7000 is over it and goes on to the tests below.
        if (reader.canRead() && size.isValid() && qint64(size.width()) * size.height() <= imagePixelLimit) {
            QImage image;
            if (reader.read(&image)) {
                content.kind = Kind::image;
                content.image = std::move(image);
                return content;
            }
        }
    }
    // The image reader has moved the position in the file even when it found no image, so the text
    // has to start again from the first byte.
    file.seek(0);
    const QByteArray bytes = file.read(textLimitBytes);
    // Git's own test for binary content.
    if (bytes.left(8000).contains('\0')) {
        // Only the first 8000 bytes count: a zero byte at offset 7999 ends here, while one at
        // offset 8000 leaves the file as text.
        content.kind = Kind::binary;
        return content;
    }
    content.kind = Kind::text;
    content.text = QString::fromUtf8(bytes);
    // A file of exactly 1048576 bytes is whole; one byte more sets the mark that makes present add
    // an ellipsis.
    content.textCut = content.byteCount > bytes.size();
    return content;
}

WorkingCopyPreview::WorkingCopyPreview(QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_list(new QListWidget(this)),
      m_stack(new QStackedWidget(this)),
      m_image(new QLabel),
      m_text(new QPlainTextEdit),
      m_note(new QLabel)
{
    setWindowTitle(QStringLiteral("Preview"));
    setAccessibleName(QStringLiteral("File preview"));
    resize(720, 540);
    auto *layout = rowLayout(this, 0);
    m_list->setAccessibleName(QStringLiteral("Previewed files"));
    m_list->setMaximumWidth(220);
    layout->addWidget(m_list);
    layout->addWidget(m_stack, 1);

    auto *imageScroll = new QScrollArea;
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setAccessibleName(QStringLiteral("Image preview"));
    imageScroll->setWidget(m_image);
    imageScroll->setWidgetResizable(true);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setAccessibleName(QStringLiteral("Text preview"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    // The image page must stay first, since present picks it by index 0. Adding the pages also
    // gives the widgets made without a parent their owner.
    m_stack->addWidget(imageScroll);
    m_stack->addWidget(m_text);
    m_stack->addWidget(m_note);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            load(row);
    });
}

void WorkingCopyPreview::showFiles(const QStringList &absolutePaths)
{
    m_files = absolutePaths;
    // With the signals on, setting the row would start a load of its own besides the one below,
    // and the first file would be read twice.
    m_list->blockSignals(true);
    m_list->clear();
    for (const QString &path : absolutePaths)
        m_list->addItem(QFileInfo(path).fileName());
    m_list->setCurrentRow(0);
    m_list->blockSignals(false);
    m_list->setVisible(absolutePaths.size() > 1);
    if (!absolutePaths.isEmpty())
        load(0);
    show();
    raise();
    activateWindow();
}

void WorkingCopyPreview::load(int index)
{
    // An index outside the list gives an empty path, which read reports as missing.
    const QString path = m_files.value(index);
    const quint64 generation = ++m_generation;
    setWindowTitle(QFileInfo(path).fileName());
    m_note->setText(QStringLiteral("Loading…"));
    m_stack->setCurrentWidget(m_note);
    // The path and the number are captured by value: the worker must not touch m_files, which the
    // GUI thread may replace meanwhile.
    EngineCall::start(
        this, [path](const CancellationToken &) { return FilePreviewContent::read(path); },
        [this](EngineOutcome<FilePreviewContent> outcome) {
            if (outcome.value)
                present(*outcome.value);
        },
        EngineCallOptions::currentWhile([this, generation] { return m_generation == generation; }));
}

void WorkingCopyPreview::present(const FilePreviewContent &content)
{
    // Kept before the signal goes out, so that whoever hears contentShown finds this content in
    // shown().
    m_shown = content;
    switch (content.kind) {
    case FilePreviewContent::Kind::image:
        m_image->setPixmap(QPixmap::fromImage(content.image));
        // The page is the scroll area around m_image, not the label itself, so it is chosen by its
        // index.
        m_stack->setCurrentIndex(0);
        break;
    case FilePreviewContent::Kind::text:
        m_text->setPlainText(content.textCut ? content.text + QStringLiteral("\n…") : content.text);
        m_stack->setCurrentWidget(m_text);
        break;
    case FilePreviewContent::Kind::binary:
        m_note->setText(QStringLiteral("Binary file, ") + DiffRenderedLine::formatByteCount(content.byteCount));
        m_stack->setCurrentWidget(m_note);
        break;
    case FilePreviewContent::Kind::missing:
        m_note->setText(QStringLiteral("The file is not in the working copy."));
        m_stack->setCurrentWidget(m_note);
        break;
    }
    emit contentShown();
}

void WorkingCopyPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->text() == QStringLiteral(" ") || event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WorkingCopyPreview::closeEvent(QCloseEvent *event)
{
    m_files.clear();
    // Makes a read still under way out of date, so that it does not fill a closed window.
    ++m_generation;
    QWidget::closeEvent(event);
}

} // namespace brindlemoor
