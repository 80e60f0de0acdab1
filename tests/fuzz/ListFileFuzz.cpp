// The download list reader on any "default.xml", then a save of what it read. No download starts: the
// program counts as starting up, and every engine asked for is refused.
#include "FuzzSupport.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"

namespace {
class TStartingUp : public TNoWindowEngineMainWindowServices {
public:
    bool IsStartingUp() const override { return true; }
};
class TNoEngines : public IDownloadEngineFactory {
public:
    std::unique_ptr<IDownloadEngine> CreateEngine(TDownloadFileData&) override { return nullptr; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Scratch();
    static TProgrammOptions* options = [] {
        auto* made = new TProgrammOptions;
        made->SetDefaults(false);
        return made;
    }();
    static TStartingUp window;
    static TNoEngines engines;
    static TServiceScope scope{{.EngineMainWindow = &window, .EngineFactory = &engines}};
    QDir(Fuzz::Scratch().filePath("list")).removeRecursively();
    const QString path = Fuzz::WriteFile("list/default.xml", Fuzz::Bytes(data, size));
    TDownloadFileList list(options);
    list.FileName = path;
    list.Load(path);
    list.Save(path);
    return 0;
}
