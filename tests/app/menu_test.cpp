// The menu, the About box and the message texts as data, and the main window's commands.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/lumvex_app.h"
#include "app/lumvex_dlg.h"
#include "platform/headless/headless.h"
#include "res/dialogs.h"
#include "res/menu.h"
#include "res/messages.h"

namespace lumvex {
namespace {

// Walks the menu depth first and appends each plain item's id to out in menu order. A popup adds
// only the ids below it, not one of its own. Nothing is cleared or deduplicated here, so a
// repeated id stays visible to the caller. With the layout checked below, the main menu yields 2 +
// 5 + 3 + 1 = 11 ids.
void CollectCommands(std::span<const platform::MenuItem> items, std::vector<uint32_t>& out)
{
    for (const auto& item : items) {
        if (item.IsPopup())
            CollectCommands(item.Submenu(), out);
        else
            out.push_back(item.commandId);
    }
}

TEST(MainMenu, ItemsTextsAndIdsAreExact)
{
    const auto bar = res::kMainMenu.Items();
    EXPECT_EQ(res::kMainMenu.id, 129);
    // Has to be an ASSERT: the loop below uses the bar's size to index the five-row table, so a
    // sixth item would read past its end.
    ASSERT_EQ(bar.size(), 5u);
    struct Top {
        std::u16string_view text;
        uint32_t id;
        // Number of items in the popup; 0 marks a plain command, and the IsPopup check relies on
        // that.
        size_t submenu;
    };
    // Rows are matched by position, so the order of the bar is tested too. The two popups carry
    // command id 0, as they open a list and send no command.
    const Top expected[] = {{u"Добавить график", 32772, 0},
                            {u"Удалить все", 32773, 0},
                            {u"Удалить график", 0, 5},
                            {u"Толщина линии", 0, 3},
                            {u"О программе...", 57664, 0}};
    for (size_t i = 0; i < bar.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bar[i].text, expected[i].text);
        EXPECT_EQ(bar[i].commandId, expected[i].id);
        EXPECT_EQ(bar[i].Submenu().size(), expected[i].submenu);
        EXPECT_EQ(bar[i].IsPopup(), expected[i].submenu != 0);
    }
    const char16_t* deleteTexts[] = {u"№1", u"№2", u"№3", u"№4", u"№5"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(bar[2].Submenu()[i].text, deleteTexts[i]);
        // The ids run on without gaps, from 32777 for the first item to 32781 for the fifth.
        EXPECT_EQ(bar[2].Submenu()[i].commandId, 32777 + i);
        EXPECT_FALSE(bar[2].Submenu()[i].IsPopup());
    }
    const char16_t* widthTexts[] = {u"1 пиксель", u"2 пикселя", u"3 пикселя"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bar[3].Submenu()[i].text, widthTexts[i]);
        // Gives 32774 to 32776, which fills the span between the delete-all id 32773 and the first
        // delete id 32777.
        EXPECT_EQ(bar[3].Submenu()[i].commandId, 32774 + i);
    }
    // "№" is the numero sign, not N and o.
    EXPECT_EQ(bar[2].Submenu()[0].text[0], u'\u2116');
}

// Every command of the menu is the main window's, and no other id is: each
// menu command, given to the window, is taken, and the ids around them are
// not. Escape (IDCANCEL) is the window's own; Enter (IDOK) its base's.
TEST(MainMenu, TheWindowTakesEveryMenuCommandAndNoOther)
{
    std::vector<uint32_t> menuIds;
    CollectCommands(res::kMainMenu.Items(), menuIds);
    const std::set<uint32_t> menuSet(menuIds.begin(), menuIds.end());
    // The set drops repeats and the vector keeps them, so the sizes differ as soon as one id
    // occurs twice.
    ASSERT_EQ(menuSet.size(), menuIds.size()) << "a command id appears twice in the menu";

    // The environment is shared by the whole process; resetting it here and at the end keeps one
    // test's state out of the next.
    platform::headless::Environment::Get().Reset();
    CLumvexApp app;
    auto dlg = std::make_unique<CLumvexDlg>();
    // The app gets a bare pointer while dlg keeps ownership, so it must be set again whenever dlg
    // is replaced.
    app.m_pMainWnd = dlg.get();
    {
        // The session refers to the dialog, so this block ends it before the dialog is replaced
        // below.
        platform::headless::Session session(*dlg);
        for (const uint32_t id : menuIds)
            EXPECT_TRUE(session.window().Command(id)) << "menu id " << id;
        // The range covers ten menu ids, 32772 to 32781, leaving 90 that must be refused. The
        // About id, 57664, lies outside it.
        for (uint32_t id = 32700; id < 32800; ++id) {
            if (!menuSet.count(id)) {
                EXPECT_FALSE(session.window().Command(id)) << "id " << id << " is no menu item's";
            }
        }
        // Checked before IDCANCEL is sent, so that the end seen afterwards can only come from that
        // command and not from a menu item.
        EXPECT_FALSE(session.window().Ended());
        EXPECT_TRUE(session.window().Command(IDCANCEL));
        EXPECT_TRUE(session.window().Ended());
    }
    {
        // The first window has ended, so IDOK needs a fresh dialog. The assignment destroys the
        // old one, and the app's pointer is stale until the next line.
        dlg = std::make_unique<CLumvexDlg>();
        app.m_pMainWnd = dlg.get();
        platform::headless::Session session(*dlg);
        EXPECT_TRUE(session.window().Command(IDOK));
        EXPECT_EQ(session.window().Result(), platform::kIdOk);
    }
    // Locals are destroyed in reverse order, dlg before app, so the pointer is cleared to keep app
    // from outliving the dialog it points to.
    app.m_pMainWnd = nullptr;
    platform::headless::Environment::Get().Reset();
}

TEST(AboutBox, TemplateIsExact)
{
    const auto& t = res::kAboutBox;
    EXPECT_EQ(t.id, 100);
    EXPECT_EQ(t.caption, u"О програме");
    EXPECT_EQ(t.cx, 260);
    EXPECT_EQ(t.cy, 96);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.fontFace, u"MS Shell Dlg");
    EXPECT_EQ(t.fontPoints, 8);
    EXPECT_EQ(t.fontWeight, 400) << "normal";
    EXPECT_EQ(t.menu, nullptr);
    EXPECT_EQ(t.style & platform::style::kVisible, 0u);
    struct Ctl {
        platform::ControlKind kind;
        int id;
        std::u16string_view text;
        int x, y, cx, cy;
    };
    // Compared index by index, so the order of the controls counts. The icon must stay at 0 and
    // the button at 2 for the checks after the loop.
    const Ctl expected[] = {
        {platform::ControlKind::IconPicture, -1, u"", 11, 17, 20, 20},
        {platform::ControlKind::StaticText, -1, u"Lumvex - просмотр сохраненных графиков", 50, 10, 160, 8},
        {platform::ControlKind::PushButton, 1, u"OK", 105, 73, 50, 16},
        {platform::ControlKind::StaticText, -1, u"Версия 3.0", 105, 24, 50, 8},
        {platform::ControlKind::StaticText, -1, u"11.07.2019", 105, 40, 50, 8},
        {platform::ControlKind::StaticText, -1, u"Разработка: команда Lumvex", 70, 56, 120, 8},
    };
    ASSERT_EQ(t.Controls().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& c = t.Controls()[i];
        EXPECT_EQ(c.kind, expected[i].kind);
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(c.text, expected[i].text);
        // Comparing arrays reports all four numbers in one failure. The outer parentheses are
        // needed because the macro would otherwise split its arguments at the commas inside the
        // braces.
        EXPECT_EQ((std::array{c.x, c.y, c.cx, c.cy}),
                  (std::array{expected[i].x, expected[i].y, expected[i].cx, expected[i].cy}));
        EXPECT_NE(c.style & platform::style::kVisible, 0u);
    }
    EXPECT_EQ(t.Controls()[0].iconId, 128);
    EXPECT_NE(t.Controls()[2].style & platform::style::kDefPushButton, 0u);
}

TEST(MainDialog, TemplateNamesTheMenu)
{
    EXPECT_EQ(res::kMainDialog.id, 101);
    EXPECT_EQ(res::kMainDialog.caption, u"Lumvex - Версия 3.0");
    // The whole style word is compared, so a change to any bit fails, whereas the About box test
    // masks single bits.
    EXPECT_EQ(res::kMainDialog.style, 0x90CA00C8u);
    // Compares addresses: the dialog must point at this very menu object, and an equal copy would
    // fail.
    EXPECT_EQ(res::kMainDialog.menu, &res::kMainMenu);
    EXPECT_EQ(res::kMainDialog.fontWeight, 0) << "the font's own";
}

TEST(Messages, TextsAndCaptionsOfEveryOutcome)
{
    EXPECT_FALSE(res::MessageFor(LoadStatus::Loaded).has_value());
    EXPECT_FALSE(res::MessageFor(LoadStatus::Cancelled).has_value());
    const auto open = res::MessageFor(LoadStatus::OpenFailed);
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->text, u"Не удалось открыть файл.");
    EXPECT_EQ(open->caption, u"Ошибка!");
    EXPECT_EQ(res::MessageFor(LoadStatus::Truncated)->caption, u"Внимание!");
    EXPECT_NE(res::MessageFor(LoadStatus::Truncated)->text.find(u"30000"), std::u16string_view::npos);
    // A graph is on show and the file held more: each says what was left out.
    const struct {
        LoadStatus status;
        std::u16string_view text;
    } warnings[] = {
        {LoadStatus::Truncated, u"Файл содержит более 30000 точек.\nПоказаны первые 30000."},
        {LoadStatus::LineTooLong, u"Файл содержит слишком длинную строку.\nПоказаны точки до этой строки."},
        {LoadStatus::DataLeftUnread,
         u"После пустой или нераспознанной строки в файле есть ещё точки.\nПоказаны точки до этой строки."},
        {LoadStatus::ValuesClamped,
         u"Файл содержит напряжения вне допустимого диапазона.\nПоказаны ближайшие допустимые значения."},
    };
    for (const auto& w : warnings) {
        const auto m = res::MessageFor(w.status);
        ASSERT_TRUE(m.has_value());
        EXPECT_TRUE(IsLoaded(w.status));
        EXPECT_EQ(m->text, w.text);
        EXPECT_EQ(m->caption, u"Внимание!");
    }
    // A sixth graph is refused before any file is chosen.
    const auto full = res::MessageFor(LoadStatus::StoreFull);
    ASSERT_TRUE(full.has_value());
    EXPECT_FALSE(IsLoaded(LoadStatus::StoreFull));
    EXPECT_EQ(full->text, u"Уже загружено 5 графиков.\nДальнейшая загрузка невозможна.");
    EXPECT_EQ(full->caption, u"Внимание!");
    for (LoadStatus s : {LoadStatus::ReadFailed, LoadStatus::UnknownLayout}) {
        const auto m = res::MessageFor(s);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->caption, u"Ошибка!");
        EXPECT_NE(m->text.find(u"График не загружен."), std::u16string_view::npos);
    }
}

TEST(Messages, WindowTexts)
{
    EXPECT_EQ(res::kEmptyText, u"Нет загруженных графиков.");
    EXPECT_EQ(res::kLoadingCaption, u"Загрузка графика");
    EXPECT_EQ(res::LoadingText(u"big.raz"), u"Чтение файла «big.raz»");
    EXPECT_EQ(res::kLoadingCancel, u"Отмена");
    const std::vector<platform::FilterEntry> filters = platform::ParseFilterList(res::kRecordingFilter);
    // Two filters must come out of the one list, and the size is asserted before either is
    // indexed. Their order is fixed as well, *.raz first.
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, u"Файлы сохранённых разрядов *.raz");
    EXPECT_EQ(filters[0].pattern, u"*.raz");
    EXPECT_EQ(filters[1].description, u"Файлы сохранённых зарядов *.zar");
    EXPECT_EQ(filters[1].pattern, u"*.zar");
}

}  // namespace
}  // namespace lumvex
