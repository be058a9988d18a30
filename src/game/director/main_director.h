#pragma once

// The start-up director of the main scene: fixes the display settings, keeps the scene's objects
// across scene loads, runs the data chain (tuning data, then the save) and starts the game. It also
// hands out the package and vehicle materials.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/world.h"

namespace game {

// What the start-up director asks of the display: there is no window in every run, so the values
// are kept here for the window back end to apply.
struct DisplaySettings {
    bool autorotateToPortrait = false;
    bool autorotateToPortraitUpsideDown = false;
    bool orientationAutoRotation = false;
    int targetFrameRate = -1;  // -1: the platform's default
};

class MainDirector : public engine::Component, public engine::Singleton<MainDirector> {
  public:
    // Material and mesh names a package takes when it reaches a truck; the materials of trucks and
    // traffic cars (scene-set).
    std::string packageMat;
    std::string packageMesh;
    std::vector<std::string> vehicleMatArray;

    // The display settings asked for at start-up.
    DisplaySettings display;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    // Asks the tuning loader for the tuning data.
    void LoadGameData();
    // The tuning data is in place: load the save.
    void RemoteDataLoadComplete();
    // The save is loaded: start the game.
    void LocalDataLoadComplete();
    void InitialiseGame();

    // Releases loaded resources that nothing uses any more.
    static void RemoveUnUsedAssets();
    // How many times that happened in the world of this thread (reports and tests).
    static std::uint64_t unusedAssetReleaseCount() { return UnusedAssetReleases().count; }

    // The truck body material of `id`; empty when `id` is outside the list.
    const std::string& GetMatForID(int id) const;
    // The next traffic-car material, cycling through the list; empty when the list is empty.
    const std::string& GetVehicleMaterial();
    const std::string& GetPackageMaterial() const { return packageMat; }
    const std::string& GetPackageMesh() const { return packageMesh; }

    int materialCursor() const { return matCount; }

  private:
    struct AssetReleases {
        std::uint64_t count = 0;
    };
    static AssetReleases& UnusedAssetReleases() { return engine::StateTable::Current().Get<AssetReleases>(); }

    int matCount = 0;
};

}  // namespace game
