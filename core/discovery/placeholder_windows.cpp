/*
 * Implements the placeholder windows. The module window lays out a QStackedWidget that receives
 * one page per submodule through submodule_pages. The system window derives from it and adds a
 * read-only text below the stack, filled on request from its copy of the device description and
 * from the module list of the shared device structure. The submodule window is an empty,
 * parentless widget until a module window places it among its pages.
 */
#include "core/discovery/placeholder_windows.h"

#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

placeholder_module_wnd::placeholder_module_wnd(QWidget* parent, const QString& name, quint8 supported_version,
                                               quint16 type_word, link_context* context, quint8 module_number,
                                               void* owner_data)
    : QWidget(parent),
      CZRB_module_base(name, type_word, supported_version, context, module_number, owner_data),
      stack(new QStackedWidget(this)), pages(stack) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stack);
    // A hidden widget takes no room in the vertical layout, so the empty stack leaves the window
    // to whatever is added below it.
    stack->hide();
}

void placeholder_module_wnd::add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) {
    pages.add(submodule); // first: a window placed among the pages has its parent from here on
    CZRB_module_base::add_submodule(submodule);
}

placeholder_system_wnd::placeholder_system_wnd(QWidget* parent, quint16 type_word, link_context* context,
                                               quint8 module_number, const device_info* description,
                                               void* owner_data)
    : placeholder_module_wnd(parent, QStringLiteral("Системный"), 12, type_word, context, module_number,
                             owner_data),
      text(new QTextEdit(this)) {
    // With no description, info keeps its zeroed defaults, and show_device_info then shows zeros
    // and empty texts.
    if (description)
        info = *description;
    text->setObjectName(QStringLiteral("System_Info_Txt"));
    text->setReadOnly(true);
    // With NoTextInteraction the text can be read but not selected or copied.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    // layout() is the QVBoxLayout made in the base constructor, so the text goes below the stack.
    layout()->addWidget(text);
}

namespace {
// Versions are kept times ten: 15 gives "1.5" and 7 gives "0.7".
QString tenths(int value) {
    return QString::number(value / 10.0, 'f', 1);
}
} // namespace

void placeholder_system_wnd::show_device_info() {
    // A non-zero first version byte selects the three-part version with the device's version text,
    // e.g. {2,1,7} gives "2.1.7 (…)". Otherwise software_version is shown in tenths, e.g. 23 gives
    // "2.3".
    const QString software = info.version[0] != 0 ? QStringLiteral("%1.%2.%3 (%4)")
                                                        .arg(info.version[0])
                                                        .arg(info.version[1])
                                                        .arg(info.version[2])
                                                        .arg(device_info::text(info.version_text))
                                                  : tenths(info.software_version);
    // The model code goes in first, while the template holds no device text. The four texts then
    // go in through one multi-argument arg, which substitutes them in a single pass, so a "%2"
    // inside a serial number is not replaced again.
    QString out = QStringLiteral("Код модели: %1\nСерийный номер: %2\nМодификация: %3\nАппаратная версия: "
                                 "%4\nПрограммная версия: %5\n\nМодули:\n")
                      .arg(info.model_code)
                      .arg(device_info::text(info.serial), device_info::text(info.modification),
                           tenths(info.hardware_version), software);
    if (context && context->device) {
        const auto& modules = context->device->modules;
        // Stops before the last entry, which is the discovery object by device_structure's rule,
        // and at the first null entry.
        for (int i = 0; i + 1 < modules.size() && modules[i]; ++i) {
            auto* m = modules[i];
            // Only the high byte of the version is shown, in tenths: 0x0F00 >> 8 = 15 gives "1.5".
            out += m->get_name() + QStringLiteral("  %1\n").arg(tenths(m->get_version() >> 8));
            const quint8 count = m->get_submodule_count();
            for (quint8 j = 0; j < count; ++j)
                out += QStringLiteral("   %1  %2\n")
                           .arg(m->get_submodule_name(j), tenths(m->get_submodule_version(j) >> 8));
        }
    }
    text->clear();
    text->setPlainText(out);
}

// Created without a parent; it gets one when a module window's add_submodule places it among its
// pages.
placeholder_submodule_wnd::placeholder_submodule_wnd(const QString& name, quint8 supported_version,
                                                     quint16 type_word, link_context* context,
                                                     quint8 module_number, void* owner_data)
    : QWidget(nullptr),
      CZRB_submodule_base(name, type_word, supported_version, context, module_number, owner_data) {}
