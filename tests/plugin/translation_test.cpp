// The plug-in's texts through the catalogue "tolvar-orvik_pi": loaded with
// dlopen as the host loads it, under no locale, a German and a French one;
// and the loading program's --lang.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/intl.h>
#include <wx/object.h>

#include "support/loaded_plugin.h"
#include "support/log_recorder.h"
#include "support/synthetic_charts.h"
#include "support/temp_chart_file.h"
#include "tolvar_plugin.h"

namespace {


// A header with two "PLY" points: the open fails with a translated message.
const std::string kTwoPlyPoints = "BSB/RA=10,10\r\nPLY/1,1,1\r\nPLY/2,1,2\r\n\x1a";
const std::string kFewPly = "   Chart File contains less than 3 PLY points: ";
const std::string kFewPlyGerman = "   Kartendatei enthält weniger als 3 PLY-Punkte: ";
const std::string kFewPlyFrench = "   Le fichier de carte contient moins de 3 points PLY : ";

// Texts the plug-in logs as written, whatever the locale.
const std::string kClosing = "ORVIK_PI:  Closing chart ";
const std::string kBufferTooSmall = "   ifs_bufsize too small PostInit() on chart ";

const std::string kFinalCheckGerman = "   VP-Endprüfung: Georeferenz-Chart_Error_Factor bei Karte ";
const std::string kTryingAgainGerman = "   Neuer Versuch mit intern berechneter Georeferenz ";
const std::string kInternalPoorGerman =
    "   VP-Endprüfung mit interner Georeferenz: Georeferenz-Chart_Error_Factor bei Karte ";

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    bytes[at] = static_cast<uint8_t>(v >> 24);
    bytes[at + 1] = static_cast<uint8_t>(v >> 16);
    bytes[at + 2] = static_cast<uint8_t>(v >> 8);
    bytes[at + 3] = static_cast<uint8_t>(v);
}

// A 64 x 48 chart whose line index makes line 46 longer than the read
// buffer (4 x width): the open fails with the "ifs_bufsize" message.
std::string LongLineChart() {
    synthetic::Layout layout;
    layout.width = 64;
    layout.height = 48;
    layout.metres_per_pixel = 100;
    orvik::writer::ChartLayout written;
    std::vector<uint8_t> bytes = synthetic::Chart(layout).Bytes({}, &written);
    for (int i = 1; i < 47; i++)
        PutBigEndian32(bytes, static_cast<size_t>(written.index_offset) + 4 * i, written.line_offsets[1]);
    return synthetic::AsString(bytes);
}

// A Polyconic chart whose header polynomials are poor and whose reference
// points no Mercator follows: both accuracy checks fail and log their factor.
std::string PoorGeorefChart() {
    synthetic::Layout l;
    l.width = 600;
    l.height = 400;
    l.centre_lat = 54.4;
    l.centre_lon = 10.3;
    l.projection_parameter = 0.0;
    l.metres_per_pixel = 40;
    synthetic::Chart chart(l);
    chart.description().projection = "POLYCONIC";
    chart.description().projection_parameter = 10.0;
    chart.AddLinearPolynomials();
    chart.description().pwy->coefficients[2] *= 1.25;
    for (auto& r : chart.description().references) r.lat += 0.05 * (r.y / 399.0) * (r.y / 399.0);
    return synthetic::AsString(chart.Bytes());
}

class Translation : public LoadedPlugin {
protected:
    void TearDown() override {
        if (plugin) destroy(plugin);
        locale.reset();
        LoadedPlugin::TearDown();
    }

    // A locale for lang with the build tree's catalogues on the search path,
    // made before the plug-in's Init adds the catalogue, as in the host.
    void UseLocale(wxLanguage lang) {
        wxLocale::AddCatalogLookupPathPrefix(ORVIK_LOCALE_DIR);
        locale = std::make_unique<wxLocale>();
        wxLogNull quiet;
        locale->Init(lang, wxLOCALE_DONT_LOAD_DEFAULT);
    }

    void StartPlugin() {
        plugin = create(nullptr);
        ASSERT_NE(plugin, nullptr);
        ASSERT_EQ(plugin->Init(), 4096);
    }

    // Opens bytes as a chart (flags as the host passes them), deletes it,
    // and returns everything logged meanwhile, the closing message last.
    std::vector<std::string> OpenAndClose(const TempChartFile& file, int flags) {
        LogRecorder log;
        wxObject* object = wxCreateDynamicObject("ChartOrvik");
        PlugInChartBase* chart = dynamic_cast<PlugInChartBase*>(object);
        EXPECT_NE(chart, nullptr);
        if (!chart) {
            delete object;
            return {};
        }
        last_result = chart->Init(wxString::FromUTF8(file.path().c_str()), flags);
        last_error_factor = chart->GetChartErrorFactor();
        delete chart;
        return log.messages;
    }

    tolvar_plugin* plugin = nullptr;
    std::unique_ptr<wxLocale> locale;
    int last_result = -1;
    double last_error_factor = 0;
};

TEST_F(Translation, WithoutLocaleEveryTextStaysAsWritten) {
    ASSERT_EQ(wxGetLocale(), nullptr);
    wxLocale::AddCatalogLookupPathPrefix(ORVIK_LOCALE_DIR);
    StartPlugin();
    EXPECT_EQ(Utf8(plugin->GetCommonName()), "ORVIK");
    EXPECT_EQ(Utf8(plugin->GetShortDescription()), "ORVIK PlugIn for Tolvar");
    EXPECT_EQ(Utf8(plugin->GetLongDescription()),
              "ORVIK PlugIn for Tolvar\nProvides support of BSB Version 4 Raster charts.\n");
    TempChartFile file(kTwoPlyPoints);
    const std::vector<std::string> logged = OpenAndClose(file, PI_HEADER_ONLY);
    EXPECT_EQ(last_result, 2);
    EXPECT_EQ(logged, (std::vector<std::string>{kFewPly + file.path(), kClosing + file.path()}));
}

TEST_F(Translation, GermanCatalogueTranslatesNamesAndMessages) {
    UseLocale(wxLANGUAGE_GERMAN);
    StartPlugin();
    ASSERT_TRUE(locale->IsLoaded("tolvar-orvik_pi")) << "catalogue not found below " << ORVIK_LOCALE_DIR;
    EXPECT_EQ(Utf8(plugin->GetCommonName()), "ORVIK-Rasterkarten");
    EXPECT_EQ(Utf8(plugin->GetShortDescription()), "ORVIK-Erweiterung für Tolvar");
    EXPECT_EQ(Utf8(plugin->GetLongDescription()),
              "ORVIK-Erweiterung für Tolvar\nUnterstützt Rasterkarten im Format BSB Version 4.\n");
    TempChartFile file(kTwoPlyPoints);
    const std::vector<std::string> logged = OpenAndClose(file, PI_HEADER_ONLY);
    EXPECT_EQ(last_result, 2);
    EXPECT_EQ(logged, (std::vector<std::string>{kFewPlyGerman + file.path(), kClosing + file.path()}));
}

// A second catalogue translates the texts that must stay as written; the
// plug-in's log shows whether it looked them up.
TEST_F(Translation, UntranslatedTextsStayAsWrittenUnderGerman) {
    UseLocale(wxLANGUAGE_GERMAN);
    wxLocale::AddCatalogLookupPathPrefix(ORVIK_TEST_LOCALE_DIR);
    ASSERT_TRUE(locale->AddCatalog("orvik-untranslated-decoys"));
    StartPlugin();
    ASSERT_TRUE(locale->IsLoaded("tolvar-orvik_pi"));
    // The look-ups these texts must not get would change them.
    ASSERT_NE(Utf8(locale->GetString(wxString::FromUTF8(kClosing.c_str()))), kClosing);
    ASSERT_NE(Utf8(locale->GetString(wxString::FromUTF8(kBufferTooSmall.c_str()))), kBufferTooSmall);
    ASSERT_EQ(Utf8(locale->GetString(" is %5g")), " ist %5g");

    {
        TempChartFile file(LongLineChart());
        const std::vector<std::string> logged = OpenAndClose(file, 0);
        EXPECT_EQ(last_result, 2);
        EXPECT_EQ(logged, (std::vector<std::string>{kBufferTooSmall + file.path(), kClosing + file.path()}));
    }
    {
        TempChartFile file(PoorGeorefChart());
        const std::vector<std::string> logged = OpenAndClose(file, 0);
        ASSERT_EQ(last_result, 0);
        ASSERT_EQ(logged.size(), 4u) << ::testing::PrintToString(logged);
        // The first check's " is %5g" is not translated, the second's is.
        const std::string first = kFinalCheckGerman + file.path() + " is ";
        EXPECT_EQ(logged[0].compare(0, first.size(), first), 0) << logged[0];
        EXPECT_EQ(logged[1], kTryingAgainGerman);
        EXPECT_EQ(logged[2], kInternalPoorGerman + file.path() + Utf8(wxString::Format(" ist %5g", last_error_factor)));
        EXPECT_EQ(logged[3], kClosing + file.path());
    }
}

TEST_F(Translation, FrenchCatalogueTranslatesToo) {
    UseLocale(wxLANGUAGE_FRENCH);
    StartPlugin();
    EXPECT_EQ(Utf8(plugin->GetShortDescription()), "Module ORVIK pour Tolvar");
    TempChartFile file(kTwoPlyPoints);
    const std::vector<std::string> logged = OpenAndClose(file, PI_HEADER_ONLY);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged[0], kFewPlyFrench + file.path());
}

// The loading program, run as a user runs it.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

ProgramRun RunProgram(const std::string& program, const std::string& arguments) {
    char err_path[] = "/tmp/orvik-translation-err-XXXXXX";
    const int fd = mkstemp(err_path);
    if (fd >= 0) close(fd);
    ProgramRun r;
    FILE* pipe = popen((program + " " + arguments + " 2>" + err_path).c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* err = std::fopen(err_path, "rb")) {
        while ((n = fread(buffer, 1, sizeof buffer, err)) > 0) r.err.append(buffer, n);
        std::fclose(err);
    }
    std::remove(err_path);
    return r;
}

ProgramRun RunOrvik(const std::string& arguments) { return RunProgram(ORVIK_LOADER_PATH, arguments); }

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Where orvik info's German values begin: one column after its longest
// German label, read off the catalogue's own text.
size_t GermanInfoColumn(const std::string& chart) {
    const ProgramRun r = RunOrvik("--lang de --quiet info " + Quote(chart));
    const size_t at = r.out.find("Karte:");
    const size_t value = r.out.find_first_not_of(' ', at + 6);
    return value == std::string::npos ? 0 : value - at;
}

TEST(LoaderLanguage, FailedOpenIsReportedInTheChosenLanguage) {
    TempChartFile file(kTwoPlyPoints);
    struct Case {
        const char* lang;
        std::string reason;
    };
    // The plug-in's message, then what it means, both in the language.
    struct Meaning {
        const char* lang;
        std::string reason, meaning;
    };
    for (const Meaning& c :
         {Meaning{"de", "Kartendatei enthält weniger als 3 PLY-Punkte: ", "das Abdeckungspolygon hat weniger als 3 Punkte (PLY-Einträge)"},
          Meaning{"fr_FR", "Le fichier de carte contient moins de 3 points PLY : ",
                  "le polygone de couverture a moins de 3 points (enregistrements PLY)"},
          Meaning{"", "Chart File contains less than 3 PLY points: ", "the coverage polygon has fewer than 3 points (PLY records)"}}) {
        const std::string lang = *c.lang ? std::string("--lang ") + c.lang + " " : "";
        ProgramRun r = RunOrvik(lang + "--quiet info " + Quote(file.path()));
        EXPECT_EQ(r.status, 1) << c.lang << r.err;
        EXPECT_EQ(r.err, "orvik: " + c.reason + file.path() + ": " + c.meaning + "\n") << c.lang;
    }
}

TEST(LoaderLanguage, PluginNamesInGermanAndNumbersKeepTheirPoint) {
    ProgramRun names = RunOrvik("--lang de plugin");
    EXPECT_EQ(names.status, 0) << names.err;
    // The labels in German too, the values in one column after the longest.
    EXPECT_TRUE(std::regex_search(names.out, std::regex("\nName: +ORVIK-Rasterkarten\n"))) << names.out;
    EXPECT_TRUE(std::regex_search(names.out, std::regex("\nKurzbeschreibung: +ORVIK-Erweiterung für Tolvar\n")))
        << names.out;
    EXPECT_NE(names.out.find("Ausführliche Beschreibung: ORVIK-Erweiterung"), std::string::npos) << names.out;

    // JSON is read by programs: a German locale must not turn 50.5 into 50,5.
    TempChartFile chart(
        "BSB/NA=Bucht,NU=7,RA=320,200\r\nKNP/SC=50000,GD=WGS84,PR=MERCATOR\r\n"
        "REF/1,0,0,51.0,-1.5\r\nREF/2,319,199,50.5,-1.0\r\n"
        "PLY/1,51.0,-1.5\r\nPLY/2,51.0,-1.0\r\nPLY/3,50.5,-1.0\r\nPLY/4,50.5,-1.5\r\n\x1a" + std::string("\x00\x04", 2));
    ProgramRun json = RunOrvik("--lang de --quiet info --json " + Quote(chart.path()));
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"extent\": {\"south\": 50.5, \"west\": -1.5, \"north\": 51, \"east\": -1}"),
              std::string::npos)
        << json.out;
}

// The program's own texts come from the same catalogue: a mistake, a
// failure reason, an info label and a command's help, in German; the values
// stand in one column, whichever lines a run prints.
TEST(LoaderLanguage, ProgramTextsOfEachKindInGerman) {
    TempChartFile chart(
        "BSB/NA=Bucht,NU=7,RA=320,200\r\nKNP/SC=50000,GD=WGS84,PR=MERCATOR\r\n"
        "REF/1,0,0,51.0,-1.5\r\nREF/2,319,199,50.5,-1.0\r\n"
        "PLY/1,51.0,-1.5\r\nPLY/2,51.0,-1.0\r\nPLY/3,50.5,-1.0\r\nPLY/4,50.5,-1.5\r\n\x1a" + std::string("\x00\x04", 2));
    const size_t kGermanColumn = GermanInfoColumn(chart.path());
    ASSERT_GT(kGermanColumn, 20u);
    struct Case {
        std::string arguments;
        int status;
        bool on_error;
        std::string text;
    };
    const Case cases[] = {
        {"frob", 2, true, "orvik: unbekannter Befehl frob (siehe orvik --help)\n"},
        {"info " + Quote(chart.path() + "-fehlt"), 1, true, "orvik: keine solche Datei: " + chart.path() + "-fehlt\n"},
        {"info " + Quote(chart.path()), 0, false, "\nMaßstab:" + std::string(kGermanColumn - 8, ' ') + "1:50000\n"},
        {"info " + Quote(chart.path()) + " " + Quote(chart.path()), 0, false, "\n2 Karten: 2 geöffnet, 0 fehlgeschlagen, "},
        {"info " + Quote(chart.path()), 0, false, "\nGröße:" + std::string(kGermanColumn - 6, ' ') + "320 x 200 Pixel\n"},
        {"info " + Quote(chart.path()), 0, false,
         "\nAusdehnung:" + std::string(kGermanColumn - 11, ' ') + "Breite 50.500000 bis 51.000000, Länge -1.500000 bis -1.000000\n"},
        {"locate --help", 0, false, "Aufruf: orvik locate [--json] KARTE BREITE LÄNGE\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = RunOrvik("--lang de " + c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << r.err;
        const std::string& text = c.on_error ? r.err : r.out;
        EXPECT_NE(("\n" + text).find(c.text), std::string::npos) << c.arguments << "\n" << text;
    }
}

TEST(LoaderLanguage, UnknownLanguageExitsWithTwoAndSaysSo) {
    ProgramRun r = RunOrvik("--lang xx-nonsense plugin");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("orvik: unknown language for --lang: \"xx-nonsense\""), std::string::npos) << r.err;
}

// A copy of the program in a folder with no catalogues beside it finds none:
// it runs with the texts as written.
TEST(LoaderLanguage, MissingCatalogueFallsBackToTheTextsAsWritten) {
    TempChartFile copy("", "orvik");
    const std::string command = "cp " + Quote(ORVIK_LOADER_PATH) + " " + Quote(copy.path());
    ASSERT_EQ(std::system(command.c_str()), 0);
    chmod(copy.path().c_str(), 0755);
    ProgramRun r = RunProgram(Quote(copy.path()), "--plugin " + Quote(ORVIK_PLUGIN_PATH) + " --lang de plugin");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Common name:        ORVIK\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Short description:  ORVIK PlugIn for Tolvar\n"), std::string::npos) << r.out;
}

}  // namespace
