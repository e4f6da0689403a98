#pragma once
#include <QString>
#include <cstdint>

// One question of a barême. Field names are those of the Barême table of a correction.
struct BaremeQuestion {
    QString Etiquette;
    QString Valeur;
    bool FinSection = false;
    QString Commentaire;
    QString FichierGraphique;
    // Question rectangle (xgq = -1: never drawn, the whole page) and sub-rectangle
    // (xgsq = -1: none), in pixels of the page image.
    int32_t xgq = -1, yhq = 0, xdq = 0, ybq = 0;
    int32_t xgsq = -1, yhsq = 0, xdsq = 0, ybsq = 0;

    bool operator==(const BaremeQuestion&) const = default;
};
