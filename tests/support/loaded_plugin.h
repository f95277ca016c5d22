// The plug-in library loaded through dlopen, as the host loads it, with its
// two entry points; closed again after each test.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "tolvar_plugin.h"

using CreateFunction = tolvar_plugin* (*)(void*);
using DestroyFunction = void (*)(tolvar_plugin*);

class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        handle = dlopen(ORVIK_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        create = reinterpret_cast<CreateFunction>(dlsym(handle, "create_pi"));
        destroy = reinterpret_cast<DestroyFunction>(dlsym(handle, "destroy_pi"));
        ASSERT_NE(create, nullptr);
        ASSERT_NE(destroy, nullptr);
    }
    void TearDown() override {
        if (handle) dlclose(handle);
    }

    void* handle = nullptr;
    CreateFunction create = nullptr;
    DestroyFunction destroy = nullptr;
};
