#pragma once
// What the settings tabs' tests share: finding a control by its accessible name, and picking an
// entry of a pop-up as a person does.

#include <QComboBox>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace brindlemoor::test {

template <class Widget>
Widget *named(const QWidget &page, const QString &name)
{
    for (Widget *widget : page.findChildren<Widget *>())
        if (widget->accessibleName() == name)
            return widget;
    ADD_FAILURE() << "no control " << name.toStdString();
    return nullptr;
}

// The box shows the entry, then reports the pick.
inline void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace brindlemoor::test
