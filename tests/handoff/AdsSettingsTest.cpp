/*
 * Checks how the settings and connection components act on state shared by the whole process: the
 * engine's server mask and date format, and the application's date settings. Setting a value on
 * the settings component writes through to that state, and the local server's bit decides whether
 * a table opens. Since only one settings component may live at a time, each test keeps its own in
 * a scope that ends before the next is made.
 */
#include "AdsEngine.h"
#include "AdsSettings.h"
#include "AdsTable.h"
#include "AdtError.h"
#include "AdtWriter.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "TableFixture.h"

#include <gtest/gtest.h>

using namespace tavelo::adt;
using tavelo::adt::test::TableFixture;

namespace {

class AdsSettingsTest : public TableFixture {
protected:
    void TearDown() override {
        // Creating a settings component narrows the mask to remote and Internet, and the mask
        // outlives the component. Without this reset a later test in the same process could not
        // open its tables.
        AdsEngine::SetServerTypes(AdsEngine::kLocalServer | AdsEngine::kRemoteServer | AdsEngine::kInternetServer);
        tavelo::ApplicationFormatSettings() = tavelo::FormatSettings{};
        TableFixture::TearDown();
    }
};

TEST_F(AdsSettingsTest, TheDateFormatBecomesTheApplicationsShortDateFormat) {
    const struct {
        const char* engine;
        const char* application;
        // The pattern without a separator expects a slash, although the hyphen was set before, so
        // the old separator must not survive.
        char separator;
    } cases[] = {
        {"dd/MM/ccyy", "dd/MM/yyyy", '/'},
        {"dd.MM.ccyy", "dd.MM.yyyy", '.'},
        {"MMddccyy", "MMddyyyy", '/'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        TAdsSettings settings;
        // The starting format and separator differ from every expected value, so a call that
        // changed nothing would fail.
        tavelo::ApplicationFormatSettings() = tavelo::FormatSettings{"M/d/yy", '-'};
        settings.SetDateFormat(c.engine);
        EXPECT_EQ(settings.DateFormat(), c.engine);
        EXPECT_EQ(AdsEngine::DateFormat(), c.engine);
        EXPECT_EQ(tavelo::ApplicationFormatSettings().ShortDateFormat, c.application);
        EXPECT_EQ(tavelo::ApplicationFormatSettings().DateSeparator, c.separator);
    }
}

// The local server is 1 and the other two together make 6, so all three give 7, whatever order
// they are listed in.
TEST_F(AdsSettingsTest, ServerTypesAreTheEngineWideMask) {
    TAdsSettings settings;
    EXPECT_EQ(AdsEngine::ServerTypes(), 6);  // remote and Internet until the settings apply
    settings.SetAdsServerTypes({stADS_LOCAL});
    EXPECT_EQ(AdsEngine::ServerTypes(), 1);
    EXPECT_EQ(settings.AdsServerTypes(), TAdsServerTypes{stADS_LOCAL});
    settings.SetAdsServerTypes({stADS_REMOTE, stADS_LOCAL, stADS_AIS});
    EXPECT_EQ(AdsEngine::ServerTypes(), 7);
    try {
        settings.SetAdsServerTypes({});
        FAIL() << "no error";
    } catch (const AdsError& e) {
        EXPECT_EQ(e.Message(), "At least one server type must be selected.");
    }
    // The refused empty set leaves the mask as it was.
    EXPECT_EQ(AdsEngine::ServerTypes(), 7);
}

TEST_F(AdsSettingsTest, OnlyOneSettingsComponentMayLive) {
    {
        TAdsSettings first;
        EXPECT_EQ(TAdsSettings::LiveCount(), 1);
        try {
            TAdsSettings second;
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Only one AdsSettings component is allowed per application");
            EXPECT_STREQ(e.ClassName(), "Exception");
        }
        // The constructor that threw must not leave itself counted, or no settings component could
        // be made afterwards.
        EXPECT_EQ(TAdsSettings::LiveCount(), 1);
    }
    EXPECT_EQ(TAdsSettings::LiveCount(), 0);
    TAdsSettings again;
    // The number in the name starts at 1 again once the earlier component is gone.
    EXPECT_EQ(again.Name, "AdsSettings1");
}

TEST_F(AdsSettingsTest, TablesOpenOnlyWithTheLocalServer) {
    TableWriter w;
    w.AddField("Servico", kCharacter, 5).AddRecord({"local"});
    WriteTable(w);
    TAdsTable table;
    table.SetDatabaseName(Dir());
    table.SetTableName("Servicos.tmp");

    // Constructing the component is enough to take the local server out of the mask, so the open
    // below fails.
    TAdsSettings settings;  // remote and Internet servers only
    try {
        table.Open();
        FAIL() << "no error";
    } catch (const EADSDatabaseError& e) {
        EXPECT_EQ(e.ACEErrorCode, kNoLocalServer);
        // Finding the text at position 0 makes this a test of the prefix; the rest of the message
        // is left open.
        EXPECT_EQ(e.Message().rfind("Error 7002: ", 0), 0u) << e.Message();
    }
    settings.SetAdsServerTypes({stADS_LOCAL});
    // The same table object opens after its failed attempt once the mask allows it.
    table.Open();
    EXPECT_EQ(table.FieldByName("Servico").AsString(), "local");
}

TEST_F(AdsSettingsTest, TheConnectionComponentNeverConnects) {
    TAdsConnection connection;
    connection.SetAliasName("TAVELO");
    connection.SetAdsServerTypes({stADS_LOCAL});
    EXPECT_EQ(connection.Name, "AdsConnection1");
    EXPECT_EQ(connection.AliasName(), "TAVELO");
    EXPECT_TRUE(connection.AdsServerTypes().Contains(stADS_LOCAL));
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_THROW(connection.SetAdsServerTypes({}), AdsError);
    // The refused empty set has not replaced the local server chosen above.
    EXPECT_EQ(connection.AdsServerTypes().Mask(), 1);
}

}  // namespace
