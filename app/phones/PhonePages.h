#pragma once

// The two pages the phone server hands out: the spectators' page and the remote. Each is one
// complete UTF-8 HTML document, read once and kept for the life of the application.

#include <QByteArray>

namespace lumetra {

const QByteArray& spectatorPage();
const QByteArray& remotePage();

} // namespace lumetra
