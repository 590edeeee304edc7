/*
 * Drives the level natives from script: loadLevel, saveLevel, saveLevelForReload and
 * loadPreviousLevel. A test packs a level text into the bundle, loadLevel turns it into the script
 * table loadedObjects, and the script function build then creates the objects, since loading
 * itself only clears the world and fills the table. What the host holds afterwards, or what it
 * printed, is compared with the expected state. Clearing comes before the file is read, so several
 * tests load a missing level just to empty the world.
 */
#include "io/std/AppDataInputStream.h"
#include "lang/Exception.h"
#include "tests/common/GameFixtures.h"
#include "tests/common/WorldFixtures.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

/// A level of three boxes and a joint description, written as the shipped levels are.
const char* const kLevelText =
    "filename = \"level1.lua\"\n"
    "theme = \"hills\"\n"
    "gravityForceMultiplier = 2.5\n"
    "world = {\n"
    "  a = { name = \"a\", definition = \"plain\", x = 1, y = 2, angle = 0 },\n"
    "  b = { name = \"b\", definition = \"plain\", x = 3, y = 4, angle = 0.5, scale = 2 },\n"
    "  c = { name = \"c\", definition = \"plain\", x = -1, y = 6, angle = 1 },\n"
    "  t = { name = \"t\", definition = \"BLOCK_SENSOR_TARGET_A\", x = 0, y = 0, angle = 0 },\n"
    "}\n"
    "joints = { ab = { object1 = \"a\", object2 = \"b\", type = \"weld\" } }\n";

/// The script side of a level: objects made from the table, its joints kept in objects.
const char* const kBuildScript =
    "deadBlocks = {}\n"
    "worldAttributes = { defaultGravityForceMultiplier = 4, simulationIterations = 7.9,\n"
    "                    simulationStorePointsSampler = -1.5 }\n"
    "function build(level)\n"
    "  for name, o in _G.pairs(level.world) do\n"
    "    createBox(name, '', o.x, o.y, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
    "    setRotation(name, o.angle)\n"
    "    for k, v in _G.pairs(o) do objects.world[name][k] = v end\n"
    "  end\n"
    "  objects.joints = level.joints\n"
    "  objects.theme = level.theme\n"
    "  objects.gravityForceMultiplier = level.gravityForceMultiplier\n"
    "end\n";

// GoogleTest constructs this fixture anew for each test, so deadBlocks, worldAttributes and
// build() are back at the values of kBuildScript whatever an earlier test assigned to them.
class LevelNativesTest : public worldtest::HostFixture {
protected:
    LevelNativesTest() { run(kBuildScript); }

    // The same relative path serves the bundle and the documents folder: packLevel uses it for the
    // first, and the tests append it to documents() to reach a saved file.
    std::string levelPath(const std::string& name) { return m_app.path(name + ".lua"); }

    void packLevel(const std::string& name, const std::string& text) {
        gametest::packBundleFile(bundle(), levelPath(name), text);
    }

    // The text must not raise an error: an exception would skip GetCapturedStdout and leave the
    // capture open, and GoogleTest allows only one stdout capture at a time.
    std::string logOf(const std::string& text) {
        testing::internal::CaptureStdout();
        run(text);
        return testing::internal::GetCapturedStdout();
    }

    /// The message of the engine error the text raises, or empty when it runs through.
    std::string failureOfAny(const std::string& text) {
        // Only engine errors become a return value. Any other exception type passes through and
        // fails the test.
        try {
            run(text);
        } catch (const lang::Exception& e) {
            return e.getMessage().format();
        }
        return std::string();
    }

    /// Name -> position and angle of every object in the world.
    std::map<std::string, std::string> objectsNow() {
        std::map<std::string, std::string> out;
        for (const auto& [name, record] : m_host->renderObjects()) {
            std::ostringstream s;
            // The stream's default precision of six significant digits rounds the floats, so two
            // worlds compare equal when they differ only beyond that. Object b of kLevelText gives
            // "3,4,0.5".
            s << record->body->GetPosition().x << "," << record->body->GetPosition().y << ","
              << record->body->GetAngle();
            out[name] = s.str();
        }
        return out;
    }
};

TEST_F(LevelNativesTest, LoadingLogsItsStepsAndChecksTheFileName) {
    packLevel("levels/level1", kLevelText);
    // The filename key says level1.lua while the file is loaded as level2, and this mismatch is
    // what the load must refuse.
    packLevel("levels/level2", "filename = \"level1.lua\"\nworld = {}\n");
    const std::string good = logOf("loadLevel('levels/level1')");
    // Full equality also shows that a successful load prints nothing after its two steps.
    EXPECT_EQ(good, "Removing physics objects...\nLoading level from file...\n");
    EXPECT_EQ(m_host->getTable("loadedObjects").getString("theme"), "hills");

    const std::string wrong = logOf("loadLevel('levels/level2')");
    // A position of 0 means the log begins with both steps, so the refusal comes after the
    // clearing.
    EXPECT_EQ(wrong.find("Removing physics objects...\nLoading level from file...\n"), 0u);
    EXPECT_NE(wrong.find("Unable to load level, reason: .\n"), std::string::npos) << wrong;
    // The theme still comes from level1: a refused load leaves the earlier loadedObjects table in
    // place.
    EXPECT_EQ(m_host->getTable("loadedObjects").getString("theme"), "hills");

    const std::string missing = logOf("loadLevel('levels/none')");
    EXPECT_NE(missing.find("Unable to load level, reason: "), std::string::npos) << missing;
    EXPECT_NE(missing.find("none.lua"), std::string::npos) << missing;
    // A failed load must lower the loading flag as well, or the host would go on reporting a load
    // in progress.
    EXPECT_FALSE(m_host->levelLoading());
}

TEST_F(LevelNativesTest, WorldAttributesAreTruncatedAndTheLevelsMultiplierWins) {
    packLevel("levels/level1", kLevelText);
    packLevel("levels/plain", "filename = \"plain.lua\"\nworld = {}\n");
    run("loadLevel('levels/level1')");
    // The script values 7.9 and -1.5 lose their fraction towards zero, giving 7 and -1; rounding
    // down would give -2 for the second.
    EXPECT_EQ(m_host->simulationIterations(), 7);
    EXPECT_EQ(m_host->simulationStorePointsSampler(), -1);
    EXPECT_EQ(m_host->gravityForceMultiplier(), 2.5f);
    run("loadLevel('levels/plain')");
    // This level has no gravityForceMultiplier, so the default of 4 applies and the 2.5 of the
    // level before does not linger.
    EXPECT_EQ(m_host->gravityForceMultiplier(), 4.f);
    // worldAttributes is read again on each load, even one that finds no file, so the changed
    // default of 3 takes effect here.
    run("worldAttributes.defaultGravityForceMultiplier = 3\nloadLevel('levels/missing')");
    EXPECT_EQ(m_host->gravityForceMultiplier(), 3.f);
}

TEST_F(LevelNativesTest, ALevelSavedAndLoadedAgainGivesTheSameObjectsAndJoints) {
    packLevel("levels/level1", kLevelText);
    run("loadLevel('levels/level1')\nbuild(loadedObjects)");
    const auto built = objectsNow();
    ASSERT_EQ(built.size(), 4u);
    run("saveLevel('levels/level1')");

    // The saved file has no filename, so loading refuses it until the key is added.
    const std::string refused = logOf("loadLevel('levels/level1')");
    EXPECT_NE(refused.find("Unable to load level, reason: .\n"), std::string::npos) << refused;
    // The refused load has already removed the four built objects, so the world stays empty until
    // build runs again.
    EXPECT_TRUE(m_host->renderObjects().empty());
    {
        // The packed text still has its filename, so the refusal above shows that the saved copy
        // in the documents folder is read in preference to the bundle. That copy is the one to
        // complete.
        std::ofstream add(documents() + "/" + levelPath("levels/level1"), std::ios::app);
        add << "filename = \"level1.lua\"\n";
    }
    run("loadLevel('levels/level1')\nbuild(loadedObjects)");
    auto rebuilt = objectsNow();
    auto expected = built;
    expected.erase("t"); // sensor targets are not saved
    EXPECT_EQ(rebuilt, expected);
    // build copied the joints, the theme and each object's keys into objects, so these values have
    // made the trip through saveLevel and back. The scale of 2 is a key that createBox never
    // received.
    run("j = loadedObjects.joints.ab\njoint = j.object1 .. j.object2 .. j.type\n"
        "scale = loadedObjects.world.b.scale\ntheme = loadedObjects.theme");
    EXPECT_EQ(m_host->getString("joint"), "abweld");
    EXPECT_EQ(m_host->getNumber("scale"), 2.f);
    EXPECT_EQ(m_host->getString("theme"), "hills");
}

TEST_F(LevelNativesTest, AReloadSnapshotRebuildsTheLevel) {
    packLevel("levels/level1", kLevelText);
    run("loadLevel('levels/level1')\nbuild(loadedObjects)");
    auto expected = objectsNow();
    expected.erase("t");
    // No level called 'ignored' is packed: both calls work from the snapshot in memory and need no
    // file.
    run("saveLevelForReload('ignored')\nloadPreviousLevel('ignored')");
    // loadPreviousLevel clears the world and leaves the rebuilding to the script, just as
    // loadLevel does.
    EXPECT_TRUE(m_host->renderObjects().empty());
    EXPECT_EQ(m_host->world()->GetBodyCount(), 0);
    EXPECT_EQ(m_host->gravityForceMultiplier(), 2.5f);
    // The snapshot lies in objects.previousLevel and has the same shape as a loaded level, so
    // build accepts it unchanged.
    run("build(objects.previousLevel)");
    EXPECT_EQ(objectsNow(), expected);
}

TEST_F(LevelNativesTest, NonTableGlobalsAreScriptErrorsThatDoNotLeaveLoadingStuck) {
    packLevel("levels/level1", kLevelText);
    // The second setup restores deadBlocks before spoiling worldAttributes, so each round has
    // exactly one global of the wrong type.
    for (const char* setup : {"deadBlocks = 5", "deadBlocks = {} worldAttributes = 'x'"}) {
        run(setup);
        EXPECT_NE(failureOf("loadLevel('levels/level1')"), "") << setup;
        // The flag has to fall on the error path too, for both ways of loading.
        EXPECT_FALSE(m_host->levelLoading()) << setup;
        EXPECT_NE(failureOf("loadPreviousLevel('levels/level1')"), "") << setup;
        EXPECT_FALSE(m_host->levelLoading()) << setup;
    }
}

TEST_F(LevelNativesTest, ReplacedRecordsTheirBodiesAndTheTrailsGoWhenTheWorldIsCleared) {
    // The second 'a' replaces the first, so three createBox calls leave two bodies. The trajectory
    // calls put points on both sides of startNewTrajectory, so that clearing has more than the
    // current trail to empty.
    run("createBox('a', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "createBox('a', '', 5, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "createBox('b', '', 9, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "addToTrajectory(0, 1, 2)\nstartNewTrajectory()\naddToTrajectory(0, 3, 4)");
    EXPECT_EQ(m_host->world()->GetBodyCount(), 2);
    run("loadLevel('levels/missing')");
    EXPECT_EQ(m_host->world()->GetBodyCount(), 0);
    EXPECT_TRUE(m_host->renderObjects().empty());
    EXPECT_TRUE(m_host->joints().empty());
    for (const auto& trail : m_host->trajectories())
        EXPECT_TRUE(trail.points.empty());
}

TEST_F(LevelNativesTest, AnObjectMadeAfterTheWorldWasClearedStartsAsANewOne) {
    // The tail of a createBox call after the name, so that a, b and c are all made with identical
    // arguments.
    const std::string box = "', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n";
    run("createBox('a" + box +
        "setPivotOffset('a', 2, 3)\nsetScale('a', 4, 5)\nsetSpriteRotation('a', 1)\n"
        "setTextureScale('a', 6)\nsetVisible('a', false)\nsetRecordVelocity('a', true)\n"
        "setRevertGravity('a', true)\nsetObjectParameter('a', 6, 7)\n"
        "setObjectParameter('a', 8, 1)\nsetObjectParameter('a', 5, 9)");
    // Kept only as an address to compare with later; it must not be read through once the world
    // has been cleared.
    const GameLua::RenderObjectData* cleared = m_host->renderObjects().at("a");
    run("loadLevel('levels/missing')\ncreateBox('b" + box + "createBox('c" + box);
    const GameLua::RenderObjectData& b = *m_host->renderObjects().at("b");
    // Only one record was cleared and b has taken it, so c shows what an object looks like without
    // leftovers from a.
    const GameLua::RenderObjectData& c = *m_host->renderObjects().at("c");
    // What the test is about: the cleared object's record serves the next object.
    ASSERT_EQ(&b, cleared);
    // The fields are compared with those of c rather than with literals, so a changed default does
    // not break the test. A new field that a setter can change needs a line here and a setter call
    // above.
    EXPECT_EQ(b.name, "b");
    EXPECT_EQ(b.body->GetPosition().x, c.body->GetPosition().x);
    EXPECT_EQ(b.pivotOffsetX, c.pivotOffsetX);
    EXPECT_EQ(b.pivotOffsetY, c.pivotOffsetY);
    EXPECT_EQ(b.scaleX, c.scaleX);
    EXPECT_EQ(b.scaleY, c.scaleY);
    EXPECT_EQ(b.baseScaleX, c.baseScaleX);
    EXPECT_EQ(b.spriteAngle, c.spriteAngle);
    EXPECT_EQ(b.textureScale, c.textureScale);
    EXPECT_EQ(b.visible, c.visible);
    EXPECT_EQ(b.recordVelocity, c.recordVelocity);
    EXPECT_EQ(b.revertGravity, c.revertGravity);
    EXPECT_EQ(b.wobbleDamping, c.wobbleDamping);
    EXPECT_EQ(b.flipped, c.flipped);
    EXPECT_TRUE(b.gravityFields.empty());
    EXPECT_EQ(b.decoration, nullptr);
    EXPECT_EQ(b.luaTable.getString("name"), "b");
}

TEST_F(LevelNativesTest, LoadingEmptiesTheMaskedImagesAndClearsTheStartingCameraOfAnotherLevel) {
    packLevel("levels/level1", kLevelText);
    // The text names level1.lua, so loading it as level2 is refused; the starting camera must be
    // cleared all the same.
    packLevel("levels/level2", kLevelText);
    m_host->prepareMaskedImage("stripes");
    ASSERT_EQ(m_host->maskedImages().size(), 1u);
    run("loadLevel('levels/level1')");
    EXPECT_TRUE(m_host->maskedImages().empty());

    // The order of the cases matters: the first repeats the level loaded just above and keeps the
    // camera, the second changes the level. The third names the level requested last, yet
    // loadPreviousLevel still clears the camera.
    const struct {
        const char* load;
        bool keeps;
    } kCases[] = {
        {"loadLevel('levels/level1')", true},
        {"loadLevel('levels/level2')", false},
        {"loadPreviousLevel('levels/level2')", false},
    };
    // A background layer latches the starting camera when it is drawn.
    run("themes = {plain = {skyColor = {}, groundColor = {}, bgLayers = {{}}, fgLayers = {}}}\n"
        "setTheme('plain') screen = {x = 0, y = 0}");
    for (const auto& c : kCases) {
        // Each case needs the camera latched afresh, because the case before may have cleared it.
        run("setStartingCameraValue(false) drawBackgroundNative(-1)");
        // Without this check a camera that was never latched would pass as a cleared one.
        ASSERT_TRUE(m_host->startingCameraValue() && m_host->cameraInitialised());
        run(c.load);
        EXPECT_EQ(m_host->startingCameraValue(), c.keeps) << c.load;
        EXPECT_EQ(m_host->cameraInitialised(), c.keeps) << c.load;
    }
}

TEST_F(LevelNativesTest, SavingMakesTheFoldersBelowTheRootAndRefusesNamesOutsideIt) {
    run("objects.world = {}\nsaveLevel('deep/er/level9')");
    const std::string saved = documents() + "/" + levelPath("deep/er/level9");
    ASSERT_TRUE(std::filesystem::exists(saved));
    std::ifstream in(saved);
    std::stringstream text;
    text << in.rdbuf();
    // An empty world is written as its braces around a blank line, and nothing is written for the
    // keys that objects does not have.
    EXPECT_EQ(text.str(), "world = {\n\n}\n");

    const std::string before = outside() + "/escaped.lua";
    // A name that climbs out of the root must raise an engine error, and the checks below make
    // sure that neither a file nor a folder appeared there before the refusal.
    EXPECT_NE(failureOfAny("saveLevel('../../../escaped')"), "");
    EXPECT_FALSE(std::filesystem::exists(before));
    EXPECT_FALSE(std::filesystem::exists(outside() + "/escaped"));
}

} // namespace
