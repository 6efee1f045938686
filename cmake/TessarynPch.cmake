# One precompiled header for the whole build: the Qt, QCoro, Boost.JSON and standard headers
# that most sources include, read once into `tsy_pch` and loaded by every other target
# (`tsy_use_pch`). Parsing them was most of what a source cost: about 7 s of a core for these,
# against a little over 1 s to load them precompiled.
#
# Only headers whose meaning does not depend on the target are here: Qt Test's headers read
# QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR, which differ per test folder, so a header
# made with one folder's values is refused in every other; the test sources read Qt Test
# themselves. -Winvalid-pch, which CMake adds, is an error with TSY_WERROR: a source that
# could not use the header fails, so that a change of flags cannot silently slow the build.
#
# What a source includes is still written in it: the build without the header
# (-DTSY_PCH=OFF, and every clang build) finds a missing include.
set(TSY_PCH_HEADERS
    # The standard library.
    <algorithm> <array> <chrono> <cmath> <coroutine> <cstdint> <cstdio> <cstdlib> <exception>
    <functional> <initializer_list> <limits> <map> <memory> <optional> <stdexcept> <string>
    <string_view> <type_traits> <utility> <variant> <vector>
    # Qt Core.
    <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QElapsedTimer> <QEvent> <QFile>
    <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QLocale> <QMargins>
    <QMimeData> <QObject> <QPointer> <QProcess> <QProcessEnvironment> <QRect> <QRegularExpression>
    <QSaveFile> <QSet> <QSignalBlocker> <QSize> <QStandardPaths> <QString> <QStringList>
    <QTemporaryDir> <QTextBoundaryFinder> <QTime> <QTimeZone> <QTimer> <QUrl> <QUrlQuery>
    <QVariantAnimation> <QEasingCurve>
    # Qt Gui.
    <QAccessible> <QClipboard> <QColor> <QFont> <QFontMetrics> <QGuiApplication> <QImage>
    <QKeyEvent> <QMouseEvent> <QPainter> <QPainterPath> <QPixmap> <QResizeEvent> <QTextBlock>
    <QTextDocument> <QTextLayout>
    # Qt Widgets.
    <QAbstractButton> <QAbstractItemView> <QAction> <QApplication> <QBoxLayout> <QCalendarWidget>
    <QCheckBox> <QComboBox> <QDialog> <QFrame> <QGridLayout> <QHBoxLayout> <QLabel> <QLayout>
    <QLineEdit> <QMenu> <QPlainTextEdit> <QProgressBar> <QPushButton> <QScrollArea> <QScrollBar>
    <QSlider> <QStackedLayout> <QStackedWidget> <QStyle> <QTabBar> <QTableWidget> <QTextEdit>
    <QToolButton> <QVBoxLayout> <QWidget>
    # Qt Network, QCoro, Boost.JSON.
    <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
    <qcoro/qcorotask.h> <qcoro/qcorotimer.h> <qcoro/qcorosignal.h> <qcoro/qcoronetworkreply.h>
    <boost/json.hpp>)

# GCC only: clang refuses a precompiled header made with other macros on the command line
# (the libraries' *_EXPORTS, the tests' folders), and the fuzz build is clang's.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(tsy_pch_default ON)
else()
    set(tsy_pch_default OFF)
endif()
option(TSY_PCH "One precompiled header of the Qt, QCoro, Boost.JSON and standard headers for every target (GCC)"
       ${tsy_pch_default})

if(TSY_PCH)
    # The header's own target. g++ takes a precompiled header only where every macro it was
    # made with is defined alike, so it is made with the macros that all targets share: those
    # of the Qt modules every target links (the engine double has no Widgets) and Boost.JSON's.
    # The Widgets headers are found through their folders alone, without the module's macro.
    # Macros that only the using targets define (QT_WIDGETS_LIB, a library's *_EXPORTS) are
    # read by none of these headers, so they do not matter.
    add_library(tsy_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
    target_link_libraries(tsy_pch PRIVATE tsy_build_flags Qt6::Core Qt6::Gui Qt6::Network
                          QCoro6::Core QCoro6::Network Boost::json)
    target_include_directories(tsy_pch SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
    target_precompile_headers(tsy_pch PRIVATE ${TSY_PCH_HEADERS})
    # Nothing to moc: the header is made as soon as the build starts, beside the first layer.
    set_target_properties(tsy_pch PROPERTIES AUTOMOC OFF)
endif()

# tsy_use_pch(<target>): the target's sources load the shared precompiled header. Sources
# that would only pay for loading it (the empty moc file of a test) are left without.
function(tsy_use_pch target)
    if(NOT TSY_PCH)
        return()
    endif()
    target_precompile_headers(${target} REUSE_FROM tsy_pch)
endfunction()
