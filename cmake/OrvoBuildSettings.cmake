# Build settings of the application: where the backend and the web site are, and who we are.
# The defaults point at the local stand-in backend (devbackend/) on its default port and key.
set(ORVO_BACKEND_URL "http://localhost:54321" CACHE STRING "Base URL of the hosted backend")
set(ORVO_ANON_KEY "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJleHAiOjIwODAwMDAwMDAsImlhdCI6MTc2NTAwMDAwMCwiaXNzIjoib3J2by1kZXZiYWNrZW5kLWFwaSIsInJlZiI6ImxvY2FsaG9zdCIsInJvbGUiOiJhbm9uIn0.g-OMDRWTB3rLJ3hBAUCYldT6_FLKJjiDSkfGmVmo-Ks" CACHE STRING "The backend's public anonymous key (a JWT); the default is the dev backend's key for its default secret")
set(ORVO_WEBSITE_URL "http://127.0.0.1:54321" CACHE STRING "The product web site")
set(ORVO_SUPPORT_EMAIL "support@orvo.example" CACHE STRING "Support e-mail address")
set(ORVO_STORE_URL "http://127.0.0.1:54321/#download" CACHE STRING "The application's store page")
set(ORVO_REVIEW_URL "http://127.0.0.1:54321/review" CACHE STRING "Where users leave a review of the application")
set(ORVO_COMPANY_NAME "Orvo Labs" CACHE STRING "The maker's company name")
set(ORVO_MAKER_NOTICE "© 2026 Orvo Labs · Made in Estonia" CACHE STRING "The maker's notice under the settings")

if(ORVO_DEV_OVERRIDES)
  set(ORVO_DEV_OVERRIDES_VALUE true)
else()
  set(ORVO_DEV_OVERRIDES_VALUE false)
endif()

if(NOT TARGET orvo_build_settings)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/orvo/build_settings.h @ONLY)
  add_library(orvo_build_settings INTERFACE)
  target_include_directories(orvo_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
endif()
