# renumber_release_date(CHANGELOG VERSION EPOCH_VAR): the release date of VERSION, from its
# heading "## <VERSION> - YYYY-MM-DD" in the file CHANGELOG, as that day at 00:00 UTC in seconds
# since 1970, in EPOCH_VAR. Fails without that heading.
function(renumber_release_date changelog version epoch_var)
  string(REPLACE "." "\\." version_pattern "${version}")
  file(STRINGS "${changelog}" heading REGEX "^## ${version_pattern} - ")
  if(NOT heading MATCHES "^## [^ ]+ - ([0-9]+)-0*([0-9]+)-0*([0-9]+)$")
    message(FATAL_ERROR "${changelog} has no heading \"## ${version} - YYYY-MM-DD\"")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})

  # Days since 1970-01-01 in the proleptic Gregorian calendar, counting years from March so that
  # the leap day comes last.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month_from_march "${month} + 9")
  else()
    math(EXPR month_from_march "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month_from_march} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR epoch "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
  set(${epoch_var} ${epoch} PARENT_SCOPE)
endfunction()
