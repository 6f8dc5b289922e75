// The plug-in stream tests' plug-in: its module, loaded by the tests themselves to open a stream
// as the plug-in scan would, and a plug-in description that tells where the module is.
#pragma once
#include <zk/KQPlugStream_i.h>

#include <qb/kimpl.h>
#include <qb/module.h>
#include <quarnel_unbuilt/KQPlugInfo_unbuilt.h>

#include <gtest/gtest.h>

#include <string>

namespace qplug_test {

inline std::string module_path() {
    return std::string(QPLUG_TEST_MODULE_DIR) + "/libqzkTestPlug.so";
}

// A description of the test plug-in: its location, and nothing else built.
class Info : public KCommon_i, public virtual KQPlugInfo_unbuilt {
public:
    xstring GetLocation() override { return xstring(module_path().c_str()); }
};

// The test module, loaded for the test's own calls into it.
class Module {
public:
    Module() { EXPECT_EQ(dll_load(module_path().c_str(), &module_, DLL_LOAD_NOW), 1); }
    ~Module() {
        if (module_ != nullptr)
            dll_unload(module_, u"qPlug");
    }
    template <class F>
    F function(const char* name) {
        tal_func fn = nullptr;
        EXPECT_EQ(dll_get_func_ptr(module_, u"qPlug", name, &fn), 1) << name;
        return reinterpret_cast<F>(fn);
    }
    // A new stream of the plug-in, as "qGetStream" gives it.
    void* open(const char* file) {
        using open_fn = int (*)(int32_t, const char*, const char*, void**);
        void* stream = nullptr;
        EXPECT_EQ(function<open_fn>("qGetStream")(0, file, nullptr, &stream), 0);
        return stream;
    }
    int32_t deleted() { return function<int32_t (*)()>("qTestDeletedStreams")(); }

private:
    dll_module* module_ = nullptr;
};

} // namespace qplug_test
