// The shared page parts the start-up screens use. Thin stand-ins until the page
// parts land; then these forward to BrandLockup, NarrowPage and showMessageSnackbar.
#pragma once

#include <QString>

class QWidget;

namespace tsy::shell {

QWidget *makeBrandLockup();
// Centres `content` in a column of reading width.
QWidget *makeNarrowPage(QWidget *content);
void showMessage(QWidget *from, const QString &message);

} // namespace tsy::shell
