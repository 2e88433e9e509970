#pragma once

// While it lives, the network module is looked for in an empty folder, as in an installation that
// lacks it; then beside the binary again.

#include "app/document/ReaderModules.h"
#include "app/network/NetworkModule.h"

#include <QTemporaryDir>

namespace lumetra::testing {

struct WithoutNetworkModule {
    WithoutNetworkModule()
    {
        readerModules::lookInFolderForTesting(empty.path().toStdString());
        networkModule::forgetForTesting();
    }
    ~WithoutNetworkModule()
    {
        readerModules::lookInFolderForTesting({});
        networkModule::forgetForTesting();
    }
    WithoutNetworkModule(const WithoutNetworkModule&) = delete;
    WithoutNetworkModule& operator=(const WithoutNetworkModule&) = delete;

    QTemporaryDir empty;
};

} // namespace lumetra::testing
