// What the viewer writes on the terminal it was started from: its usage
// (lumvex --help), the refusal of an option it does not know, and what it
// says when there is no display to open its window on. `lumvex --version`
// writes base/version.h's VersionText, as lumvex-plot does.
#pragma once

#include <string>
#include <string_view>

namespace lumvex::res {

inline constexpr std::string_view kUsage =
    "Использование: lumvex [--no-follow] [ФАЙЛ...]\n"
    "Показывает записи разряда (.raz) и заряда (.zar) аккумуляторов графиками\n"
    "напряжения от времени.\n"
    "\n"
    "Файлы из командной строки открываются по порядку, как через «Добавить график»,\n"
    "когда окно уже на экране; открыть можно не более пяти.\n"
    "Пока запись дописывается, график продолжается сам: новые строки файла\n"
    "появляются на нём в течение секунды.\n"
    "\n"
    "В окне:\n"
    "  файлы, перетащенные на окно   открываются так же\n"
    "  правая кнопка мыши            напряжение каждого графика в момент под указателем\n"
    "  колесо мыши                   приблизить или отдалить время у указателя\n"
    "  Ctrl и колесо                 то же по напряжению\n"
    "  Ctrl и левая кнопка, протянуть  приблизить обведённое\n"
    "  средняя кнопка или Shift и левая, протянуть  сдвинуть график за указателем\n"
    "  + и -                         приблизить или отдалить время к середине\n"
    "  стрелки                       сдвинуть на десятую часть\n"
    "  Home                          показать всё\n"
    "  A, B                          поставить метку A или B в момент под указателем;\n"
    "                                с обеими - разница и скорость изменения напряжения\n"
    "  Delete                        убрать метки\n"
    "  Ctrl+S                        сохранить рисунок графиков в файл PNG\n"
    "  Ctrl+C                        скопировать рисунок в буфер обмена\n"
    "\n"
    "Параметры:\n"
    "  -h, --help    показать эту справку и выйти\n"
    "  --version     показать версию программы и выйти\n"
    "  --no-follow   не следить за файлами: графики остаются такими, какими\n"
    "                были загружены\n"
    "  --            всё дальнейшее - имена файлов\n";

inline std::string UnknownOption(std::string_view option)
{
    return "lumvex: неизвестный параметр «" + std::string(option) + "».\nСправка: lumvex --help\n";
}

inline constexpr std::string_view kNoDisplay =
    "lumvex: дисплей не найден, окно программы открыть нельзя.\n"
    "Без дисплея графики рисует программа lumvex-plot: lumvex-plot -o plot.png ФАЙЛ...\n"
    "(lumvex-plot --help перечисляет её параметры.)\n";

}  // namespace lumvex::res
