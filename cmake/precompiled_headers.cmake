# Precompiled headers: most of a file's compile time is Qt's and GoogleTest's headers, parsed
# again for every file. Four small donor targets compile them once (core or widgets, library or
# test); every other target reuses its kind's. QtTest stays out: it defines a macro naming each
# test's own directory, which would make the header unusable by the others. Tests compile at
# -O0: their own code runs little, the libraries they call keep the build type's optimisation.

set(VK_PCH_CORE
    <algorithm> <functional> <map> <memory> <optional> <utility> <vector>
    <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
    <QRegularExpression> <QSet> <QString> <QStringList> <QVariant> <QVariantMap>)
set(VK_PCH_WIDGETS
    <QAbstractItemModel> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFormLayout>
    <QGroupBox> <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit> <QMessageBox> <QPushButton>
    <QTableView> <QVBoxLayout> <QWidget>)
set(VK_PCH_TEST <gtest/gtest.h> <QTemporaryDir>)

set(vk_pch_stub "${CMAKE_BINARY_DIR}/vk_pch_stub.cpp")
file(WRITE "${vk_pch_stub}" "// Compiles the precompiled header only.\n")

# vk_pch_donor(name test widgets): an object library whose only job is to build one PCH.
function(vk_pch_donor name test widgets)
    add_library(${name} OBJECT "${vk_pch_stub}")
    set(headers ${VK_PCH_CORE})
    set(libs Qt6::Core)
    if(widgets)
        list(APPEND headers ${VK_PCH_WIDGETS})
        set(libs Qt6::Widgets)
    endif()
    if(test)
        list(APPEND headers ${VK_PCH_TEST})
        list(APPEND libs GTest::gtest)
        target_compile_options(${name} PRIVATE -O0)
    endif()
    target_link_libraries(${name} PRIVATE ${libs})
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

vk_pch_donor(vk_pch_core OFF OFF)
vk_pch_donor(vk_pch_widgets OFF ON)
vk_pch_donor(vk_pch_core_test ON OFF)
vk_pch_donor(vk_pch_gui_test ON ON)

# vk_use_pch(target core|widgets|core_test|gui_test)
function(vk_use_pch target kind)
    if(kind MATCHES "test$")
        target_compile_options(${target} PRIVATE -O0)
    endif()
    target_precompile_headers(${target} REUSE_FROM vk_pch_${kind})
endfunction()

# Every library and program under a directory: those that link the widgets (directly or through
# a *_ui library or the application) reuse the widgets' PCH, the others the core one.
function(vk_use_pch_below dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "STATIC_LIBRARY|EXECUTABLE")
            continue()
        endif()
        get_target_property(libs ${target} LINK_LIBRARIES)
        if(target MATCHES "_ui$" OR libs MATCHES "Qt6::Widgets|_ui(;|$)|vk_app(;|$)")
            vk_use_pch(${target} widgets)
        else()
            vk_use_pch(${target} core)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        vk_use_pch_below(${subdir})
    endforeach()
endfunction()
