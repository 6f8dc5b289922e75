// A client of the session's models: everything it uses comes from <quarnel.h>. It creates a
// model, finds it by name and by id and erases it; opens the part file that the model file
// example keeps in FOLDER and loads it; then loads the assembly file kept beside it with every
// level of components through the writable session, and reads what the load reports.
//
//     session_client FOLDER        (FOLDER holding bracket.prt and frame.asm, see model_file)
//
// The exit status is 0 when every step gave what it should.
#include <quarnel.h>

#include <cstdio>
#include <string>

namespace {

int g_failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++g_failures;
}

const char* kind_text(KModelType type) {
    return type == KMODEL_TYPE_ASSEMBLY ? "assembly" : type == KMODEL_TYPE_PART ? "part" : "other";
}

// Runs one step; an interface error is reported as a failure of that step.
template <class Step>
void step(const char* what, Step&& body) {
    try {
        body();
    } catch (KXKernelError* error) {
        std::printf("FAILED: %s: kernel error %d\n", what, error->GetErrorCode());
        ++g_failures;
    } catch (KXInvalidArg* error) {
        std::printf("FAILED: %s: invalid argument %d, code %d\n", what, error->GetArgIndex(),
                    error->GetReasonCode());
        ++g_failures;
    } catch (xthrowable* error) {
        std::printf("FAILED: %s: %s\n", what, error->getCipTypeName());
        ++g_failures;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: session_client FOLDER (where model_file kept its files)\n");
        return 2;
    }
    const std::string folder = argv[1];
    xrchandle<KSession> session = KGetSession();

    step("create, find and erase a model", [&] {
        xrchandle<KModel> model = session->CreateModel("bolt");
        std::printf("created \"%s\", a %s with id %d\n", model->GetName().c_str(),
                    kind_text(model->GetType()), model->GetId());
        check(session->FindModel("bolt", KMODEL_TYPE_PART).GetPtr() == model.GetPtr(),
              "found by its name");
        check(session->GetModelById(model->GetId(), KMODEL_TYPE_PART).GetPtr() == model.GetPtr(),
              "found by its id");
        check(session->FindModel("bolt", KMODEL_TYPE_ASSEMBLY).IsNull(),
              "not found among the assemblies");
        session->EraseModel("bolt", KMODEL_TYPE_PART);
        check(model->IsErased() && session->FindModel("bolt", KMODEL_TYPE_PART).IsNull(),
              "erased and gone from the session");
    });

    step("load the stored part", [&] {
        const std::string file = folder + "/bracket.prt";
        xrchandle<KCStream> stream = session->OpenFileStream(file.c_str());
        xrchandle<KModel> model = session->LoadModel(stream, "bracket");
        check(!model.IsNull(), "a model read from bracket.prt");
        if (model.IsNull())
            return;
        std::printf("loaded \"%s\", a %s with id %d\n", model->GetName().c_str(),
                    kind_text(model->GetType()), model->GetId());
        check(model->GetType() == KMODEL_TYPE_PART, "it is a part");
        check(session->FindModel(model->GetName().c_str(), KMODEL_TYPE_PART).GetPtr() ==
                  model.GetPtr(),
              "the session finds it by its name");
        session->EraseModel(model->GetName().c_str(), KMODEL_TYPE_PART);
    });

    step("load the assembly with all its levels", [&] {
        xrchandle<KWSession> writable(KWSession::cast(session.GetPtr()));
        xrchandle<KAssemLoadDiagnostic> diagnostic = session->CreateLoadDiagnostic();
        const std::string file = folder + "/frame.asm";
        xrchandle<KWTalvexAssembly> assembly = writable->LoadTalvexAssemblyAllLevels(
            file.c_str(), false, nullptr, nullptr, diagnostic);
        check(!assembly.IsNull(), "an assembly read from frame.asm");
        if (assembly.IsNull())
            return;
        xrchandle<KComponentList> components = assembly->GetComponentList();
        std::printf("assembly \"%s\" (id %d) with %d components\n", assembly->GetName().c_str(),
                    assembly->GetId(), components->GetCount());
        int loaded = 0;
        for (int i = 0; i < components->GetCount(); ++i) {
            xrchandle<KComponent> component = components->Get(i);
            xrchandle<KModel> model = component->GetModel();
            std::printf("  component %d places \"%s\": %s\n", component->GetId(),
                        component->GetName().c_str(),
                        model.IsNull() ? "no model" : model->GetName().c_str());
            loaded += !model.IsNull();
        }
        check(components->GetCount() == 3 && loaded == 2,
              "the two brackets have their model, the washer has none");
        xrchandle<KAssemLoadFailureList> failures = diagnostic->GetFailures();
        for (int i = 0; i < failures->GetCount(); ++i)
            std::printf("  %s\n", failures->Get(i)->AsString().c_str());
        check(failures->GetCount() == 1 && failures->Get(0)->GetStatus() == 0,
              "one failure: the washer's model failed to load");

        // The assembly goes with every level below it that nothing else uses.
        xrchandle<KAssemEraseFailureList> left =
            session->EraseAssemblyAllLevels(assembly->GetName().c_str());
        check(left->GetCount() == 0 && assembly->IsErased() &&
                  session->FindModel("bracket", KMODEL_TYPE_PART).IsNull(),
              "erased with all its levels");
    });

    std::printf(g_failures == 0 ? "every step gave what it should\n" : "%d steps failed\n",
                g_failures);
    return g_failures == 0 ? 0 : 1;
}
