# Plug-in identity and the maker's addresses, kept in one place.
set(ZEVRA_PRODUCT_NAME    "ZEVRA")
set(ZEVRA_COMPANY_NAME    "kivDSP")
set(ZEVRA_COMPANY_WEBSITE "https://kivdsp.example")
set(ZEVRA_MANUAL_URL      "https://kivdsp.example/zevra/manual")
set(ZEVRA_LV2_URI         "https://kivdsp.example/zevra")
set(ZEVRA_BUNDLE_ID       "com.kivDSP.ZEVRA")
