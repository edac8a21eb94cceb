/*
 * Draws the country menu's list by itself, without the loader: it reads the countries feed for the
 * requested app up front and hands the rows to a list inside a plain holder widget of the menu's
 * width.
 */
#include "app/widgets/CountryMenuSnapshotState.h"

#include <QVBoxLayout>

#include "app/widgets/CountryMenu.h"
#include "feeds/CountryRecords.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"
#include "ui/kit/UiContext.h"

namespace CountryMenuSnapshotState {

void install() {
    Snapshot::registerBuilder("Countries", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        const AppRow& app = *request.app;
        CountriesFeed feed = Snapshot::feed<CountriesFeed>({"countries", app.id}, "today.py");
        auto holder = std::make_unique<QWidget>();
        UiContext::set(holder.get(), request.context);
        holder->setAutoFillBackground(true);
        holder->setFixedWidth(CountryMenu::kWidth);
        auto* column = new QVBoxLayout(holder.get());
        column->setContentsMargins(0, 0, 0, 0);
        // A reply without rows gives an empty list, and the empty actions make each choice a
        // no-op.
        column->addWidget(new CountryMenuList(app, feed.rows.value_or(std::vector<CountryRow>{}), "us", {},
                                              holder.get()));
        return holder;
    });
}

}  // namespace CountryMenuSnapshotState
