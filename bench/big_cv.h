// The CV the editor benches open: twenty filled entries in each of the ten sections (200
// in all), with an identity, a summary, goals and interests. `from` numbers the entries'
// texts, so that a bench that opens CV after CV lays out new texts each time.
#pragma once

#include "cv/cv_api.h"

#include <boost/json.hpp>

#include <string>

inline boost::json::object bigCv(int perSection = 20, int from = 0)
{
    namespace bj = boost::json;
    bj::object data{{"summary", "Software engineer, ten years of C++ and Qt."},
                    {"goals", "Lead a desktop team."},
                    {"identity", bj::object{{"full_name", "Camille Martin"}, {"email", "camille@example.com"}, {"city", "Lyon"}}},
                    {"interests", bj::array{"climbing", "chess", "piano"}}};
    for (const tsy::cv::CvSectionSpec &section : tsy::cv::cvSections()) {
        bj::array entries;
        for (int i = 0; i < perSection; ++i) {
            bj::object entry = tsy::cv::newCvEntry(section);
            for (const tsy::cv::CvFieldSpec &field : section.fields) {
                if (field.kind == tsy::cv::CvFieldKind::text || field.kind == tsy::cv::CvFieldKind::multi)
                    entry[field.key] = field.optionalDate ? bj::value("2020-0" + std::to_string(1 + i % 9))
                                                          : bj::value(std::string(field.key) + " " + std::to_string(from + i));
                else if (field.kind == tsy::cv::CvFieldKind::lines)
                    entry[field.key] = bj::array{"First achievement", "Second achievement", "Third one"};
            }
            entries.push_back(std::move(entry));
        }
        data[section.key] = std::move(entries);
    }
    return data;
}
