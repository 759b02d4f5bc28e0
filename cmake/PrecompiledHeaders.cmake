# Headers compiled once per target instead of once per source file: Qt's and the standard library's
# that most sources parse. Only outside headers: the program's own headers are not precompiled into
# its targets, so each source file still includes what it uses (and the layer check still sees it).
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, which shows a missing include.
set(BRINDLEMOOR_CORE_HEADERS
  <QByteArray> <QByteArrayView> <QDateTime> <QDir> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QJsonValue> <QList> <QObject> <QSet> <QString> <QStringList> <QStringView> <QUrl>
  <QUuid> <algorithm> <array> <atomic> <chrono> <functional> <map> <memory> <mutex> <optional>
  <string> <utility> <variant> <vector>)
set(BRINDLEMOOR_WIDGETS_HEADERS ${BRINDLEMOOR_CORE_HEADERS}
  <QAction> <QApplication> <QColor> <QFontMetricsF> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu>
  <QPainter> <QPointer> <QPushButton> <QToolButton> <QVBoxLayout> <QWidget>)
