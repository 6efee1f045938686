// The reference list of countries, fetched once from the engine and kept.
#pragma once

#include "platform/cells/cells.h"
#include "platform/text/text.h"
#include "kit/format/json_readers.h"

#include <QString>

#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>

namespace tsy::kit {

// GET of an engine path returning its JSON answer, through the current engine client
// (requireEngineClient, so that cells using it follow client changes). Tests replace it.
using EngineGetJson = std::function<QCoro::Task<boost::json::value>(cells::Ref ref, QString path)>;
extern const cells::Provider<EngineGetJson> engineGetJsonProvider;

// readItems of GET /ref/countries: objects with "code", "name_en" and "name_fr".
extern const cells::FutureProvider<MapList> countriesProvider;

// The country's name in the language, from the first item whose code equals `code`
// upper-cased; `code` unchanged while the list is not there or when no item has it.
QString countryName(const cells::AsyncValue<MapList> &countries, const text::AppLocalizations &l, const QString &code);
// The same from a build function: the calling cell is rebuilt when the list arrives.
QString countryName(cells::Ref ref, const text::AppLocalizations &l, const QString &code);

} // namespace tsy::kit
