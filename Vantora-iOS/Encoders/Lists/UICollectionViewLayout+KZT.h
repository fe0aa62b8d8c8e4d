// UICollectionViewLayout(KZT): the protocol root of layouts. Its list is empty and it answers no
// value; its load step makes every layout register for the dump before its initialiser runs (init
// and initWithCoder: of the layout base class, which every layout's initialiser reaches).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"

struct UICollectionViewLayout_KZT {
    struct Impl;
};
