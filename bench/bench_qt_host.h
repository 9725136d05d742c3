#pragma once
// The windows' host for a benchmark: boxes are answered with their defaults
// (nobody watches a benchmark) and shown on stderr.
#include <cstdio>

#include "ui/common/qt_host.h"

class BenchQtHost : public dr::ui::QtHost {
public:
    dr::Answer messageBox(const dr::MessageRequest& req) override {
        std::fprintf(stderr, "box: %s\n", req.text.c_str());
        return dr::defaultAnswer(req);
    }
};
