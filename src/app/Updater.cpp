/*
 * Hands out one updater for the process, built on first use.
 */
#include "app/Updater.h"

Updater& Updater::shared() {
    static PackageManagerUpdater updater;
    return updater;
}
