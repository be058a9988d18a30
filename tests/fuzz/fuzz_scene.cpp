// Scene and prefab files: the input is written as a scene file of an assets folder of its own and
// loaded into a world with every component of the game registered. It loads or is refused.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/director/game_components.h"

namespace {

std::filesystem::path AssetsFolder() {
    static const std::filesystem::path folder = [] {
        auto dir =
            std::filesystem::temp_directory_path() / ("beltbay-fuzz-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "scenes" / "prefabs");
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::ComponentRegistry* const registry = [] {
        auto* r = new engine::ComponentRegistry();  // lives as long as the process
        engine::RegisterEngineComponents(*r);
        game::RegisterGameComponents(*r);
        return r;
    }();
    const std::filesystem::path root = AssetsFolder();
    {
        std::ofstream(root / "scenes" / "fuzz.json", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        // The same text as a prefab, so that a scene naming "prefabs/fuzz.json" instantiates it.
        std::ofstream(root / "scenes" / "prefabs" / "fuzz.json", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::AssetStore assets(root);
    engine::World world(1);
    world.MakeCurrent();
    world.SetAssets(&assets);
    world.SetRegistry(registry);
    engine::SceneLoader loader(world);
    (void)loader.LoadScene("scenes/fuzz.json");
    (void)loader.InstantiatePrefab("prefabs/fuzz.json", &world.root());
    return 0;
}
