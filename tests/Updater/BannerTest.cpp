// Banners: the configuration and its region rules, picture checks, and the rotation against a
// local server.
#include "Updater/BannerManager.h"
#include "support/LocalHttpServer.h"
#include "support/QtTestApp.h"
#include "support/TempFolder.h"

#include <QBuffer>

#include <climits>

#include <gtest/gtest.h>

namespace {

std::string Config(const std::string& configAttributes, const std::string& banners)
{
    // Region ids and country codes are written in mixed case ("Central", "PL"); the cases below
    // show that matching ignores case.
    return "<ads><config " + configAttributes +
           "/><regions><region id=\"Central\" countries=\"PL,cz,sk\"/><region id=\"west\" countries=\"de,fr\"/>"
           "</regions><banners>" + banners + "</banners></ads>";
}

std::string Banner(const std::string& name, const std::string& regions, const std::string& extra = "w=\"10\" h=\"5\"")
{
    return "<banner active=\"1\" name=\"" + name + "\" regions=\"" + regions + "\" " + extra + " img=\"/files/" + name +
           ".png\" dest=\"https://" + name + ".example/\"/>";
}

std::vector<std::string> Names(const std::optional<TBannerConfig>& config)
{
    // A configuration that fails to parse gives an empty list, the same as one with no banners
    // kept.
    std::vector<std::string> names;
    if (config)
        for (const auto& banner : config->Banners)
            names.push_back(banner.Name);
    return names;
}

std::string Picture(const char* format, QSize size)
{
    // Encodes a magenta image of the given size into memory in the named Qt image format.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

} // namespace

TEST(BannerConfig, KeepsTheBannersOfTheUsersRegion)
{
    // "spaced" ignores its empty region entries; "qorva.player", "badsize" (a width that is not a
    // number) and the inactive "off" are kept for no country.
    const std::string banners = Banner("both", "pl,de") + Banner("central", "central") + Banner("all", "all") +
                                Banner("spaced", ",,fr,") + Banner("qorva.player", "all") +
                                Banner("badsize", "all", "w=\"ten\" h=\"5\"") +
                                "<banner active=\"0\" name=\"off\" regions=\"all\" w=\"1\" h=\"1\"/>";
    const std::string active = "active=\"1\" version=\"1\" showduration=\"2.5\" pauseduration=\"3\" cycles=\"2\"";
    const struct {
        const char* Country;
        std::vector<std::string> Kept;
    } cases[] = {
        {"pl", {"both", "central", "all"}},
        {"de", {"both", "all"}},
        {"cz", {"central", "all"}},
        {"fr", {"all", "spaced"}},
        {"us", {"all"}},
    };
    // Banners are kept in document order: "pl" matches "both" directly and "central" through its
    // region.
    for (const auto& c : cases)
        EXPECT_EQ(Names(ParseBannerConfig(Config(active, banners), c.Country)), c.Kept) << c.Country;

    auto config = ParseBannerConfig(Config(active, banners), "pl");
    EXPECT_DOUBLE_EQ(config->ShowDuration, 2.5);
    EXPECT_DOUBLE_EQ(config->PauseDuration, 3);
    EXPECT_EQ(config->Cycles, 2);
    EXPECT_EQ(config->Banners[0].PictureAddress, "/files/both.png");

    // Out-of-range or unreadable values fall back: a duration of -1 becomes 1, a pause of "x"
    // becomes 0, and 0 cycles become 1.
    auto defaults = ParseBannerConfig(
        Config("active=\"true\" version=\"1,5\" showduration=\"-1\" pauseduration=\"x\" cycles=\"0\"", ""), "pl");
    ASSERT_TRUE(defaults);
    EXPECT_DOUBLE_EQ(defaults->ShowDuration, 1);
    EXPECT_DOUBLE_EQ(defaults->PauseDuration, 0);
    EXPECT_EQ(defaults->Cycles, 1);
    // 2e12 cycles saturate at INT_MAX rather than wrapping.
    EXPECT_EQ(ParseBannerConfig(Config("active=\"1\" version=\"1\" cycles=\"2e12\"", ""), "pl")->Cycles, INT_MAX);
    EXPECT_FALSE(ParseBannerConfig(Config("active=\"1\" version=\"2\"", banners), "pl"));
    EXPECT_FALSE(ParseBannerConfig(Config("active=\"0\" version=\"1\"", banners), "pl"));
    // A document without a regions section gives no configuration.
    EXPECT_FALSE(ParseBannerConfig("<ads><config active=\"1\" version=\"1\"/><banners/></ads>", "pl"));
    EXPECT_FALSE(ParseBannerConfig("not xml", "pl"));
}

TEST(BannerPicture, DecodesOnlyWhatIsAllowed)
{
    TestApp("banner_tests");
    // The format is chosen by the URL's extension, in any case and ignoring a query string.
    EXPECT_EQ(DecodeBannerPicture(Picture("PNG", {20, 10}), "http://h/a.png").size(), QSize(20, 10));
    EXPECT_EQ(DecodeBannerPicture(Picture("BMP", {20, 10}), "http://h/a.BMP?x=1").size(), QSize(20, 10));
    EXPECT_EQ(DecodeBannerPicture(Picture("JPEG", {20, 10}), "http://h/a.jpg").size(), QSize(20, 10));
    // A picture whose URL has no image extension, or none at all, is refused.
    EXPECT_TRUE(DecodeBannerPicture(Picture("PNG", {20, 10}), "http://h/a.txt").isNull());
    EXPECT_TRUE(DecodeBannerPicture(Picture("PNG", {20, 10}), "http://h/png").isNull());
    EXPECT_TRUE(DecodeBannerPicture("GIF89a broken", "http://h/a.gif").isNull());
    EXPECT_TRUE(DecodeBannerPicture(Picture("PNG", {3000, 10}), "http://h/wide.png").isNull());
    std::string huge = Picture("PNG", {20, 10});
    // Grows a valid PNG to one byte over the limit, and the size alone rejects it.
    huge.resize(TBannerManager::MaxPictureBytes + 1);
    EXPECT_TRUE(DecodeBannerPicture(huge, "http://h/huge.png").isNull());
}

class BannerRotation : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp("banner_tests");
        // Three 40 by 20 pictures the server can deliver, and one file that does not decode.
        for (const char* name : {"one", "two", "three"})
            Files.Write(std::string(name) + ".png", Picture("PNG", {40, 20}));
        Files.Write("broken.png", "not a picture");
    }

    // A manager on the served configuration, switched on, its showings recorded.
    std::unique_ptr<TBannerManager> Start(const std::string& config)
    {
        Files.Write("QorvaPlayerAd.xml", config);
        auto manager = std::make_unique<TBannerManager>("127.0.0.1:" + std::to_string(Server.Port), "pl");
        manager->OnShowBanner = [this](const QImage& picture, const std::string& destination) {
            Shown.push_back(picture.isNull() ? "-" : destination.substr(8, destination.find('.') - 8));
        };
        manager->Enable(true);
        return manager;
    }

    // The showings without the hiding between them.
    std::vector<std::string> Showings() const
    {
        std::vector<std::string> names;
        for (const auto& name : Shown)
            if (name != "-")
                names.push_back(name);
        return names;
    }

    TempFolder Files;
    // Declared after Files, so the folder exists before the server starts serving it.
    LocalHttpServer Server{{"--files", Files.Path}};
    std::vector<std::string> Shown;
};

TEST_F(BannerRotation, ShowsEachBannerPerCycleAndSkipsABrokenPicture)
{
    const std::string banners = Banner("one", "all") + Banner("broken", "all") + Banner("two", "all") +
                                Banner("three", "pl");
    auto manager = Start(Config("active=\"1\" version=\"1\" showduration=\"0.05\" pauseduration=\"0.3\" cycles=\"2\"",
                                banners));
    // Three banners pass and "broken" is skipped; two cycles give six showings per round, so the
    // seventh starts a new round with "one".
    ASSERT_TRUE(ProcessUntil([&] { return Showings().size() >= 7; }, 30000)) << Showings().size();
    const std::vector<std::string> showings = Showings();
    EXPECT_EQ(std::vector<std::string>(showings.begin(), showings.begin() + 7),
              (std::vector<std::string>{"one", "two", "three", "one", "two", "three", "one"}))
        << "six showings per round, then the next round";
    EXPECT_EQ(manager->BannerCount(), 3);

    // A plain click does not stop the rotation without hideafterclick; a forced click hides the
    // banner at once and leads to bsDone.
    manager->BannerClicked(false);
    EXPECT_NE(manager->State(), TBannerManager::bsDone) << "hideafterclick is off: only a forced click stops";
    manager->BannerClicked(true);
    EXPECT_EQ(Shown.back(), "-");
    ASSERT_TRUE(ProcessUntil([&] { return manager->State() == TBannerManager::bsDone; }, 5000));
    const size_t shown = Showings().size();
    manager->Enable(true);
    // The predicate never holds, so this only pumps events for 500 ms.
    ProcessUntil([] { return false; }, 500);
    EXPECT_EQ(Showings().size(), shown) << "nothing restarts a finished manager";
}

TEST_F(BannerRotation, HideAfterClickEndsTheRotation)
{
    auto manager = Start(Config("active=\"1\" version=\"1\" showduration=\"5\" pauseduration=\"0\" hideafterclick=\"1\"",
                                Banner("one", "all")));
    ASSERT_TRUE(ProcessUntil([&] { return !Showings().empty(); }, 30000));
    // With hideafterclick, the click hides the banner at once, and switching the manager off and
    // on again does not bring the rotation back.
    manager->BannerClicked(false);
    EXPECT_EQ(Shown.back(), "-");
    manager->Enable(false);
    manager->Enable(true);
    ASSERT_TRUE(ProcessUntil([&] { return manager->State() == TBannerManager::bsDone; }, 15000));
}

TEST_F(BannerRotation, AVersionTwoConfigurationShowsNothing)
{
    auto manager = Start(Config("active=\"1\" version=\"2\" showduration=\"0.05\"", Banner("one", "all")));
    // A version 2 configuration is rejected, so the manager finishes without showing anything.
    ASSERT_TRUE(ProcessUntil([&] { return manager->State() == TBannerManager::bsDone; }, 30000));
    EXPECT_TRUE(Showings().empty());
}
