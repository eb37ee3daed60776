#include "ui/permissions.hpp"

namespace qlm::ui {

const std::vector<std::string>& main_window_commands() {
  static const std::vector<std::string> names = {
      "acknowledge_local_server",
      "add_server",
      "check_runtime_update",
      "downloads_cancel",
      "downloads_clear_completed",
      "downloads_move",
      "downloads_pause",
      "downloads_remove",
      "downloads_resume",
      "downloads_start_now",
      "downloads_view",
      "first_run_take",
      "game_adapters_status",
      "game_install_choose_folder",
      "game_install_overview",
      "game_install_pause",
      "game_install_repair",
      "game_install_resume",
      "game_install_start",
      "game_module_maintenance",
      "game_module_open_link",
      "game_module_read",
      "game_play",
      "game_states",
      "game_update_action",
      "game_update_pause",
      "game_update_prefs",
      "game_update_verify",
      "game_update_view",
      "get_install_status",
      "gravewind_graphics_settings",
      "install_runtime_update",
      "is_game_running",
      "launcher_exit",
      "launcher_install_update",
      "launcher_relaunch",
      "launcher_update_hold_reason",
      "launcher_update_last_failure",
      "library_add",
      "library_list",
      "library_remove",
      "list_servers",
      "native_gamename_availability",
      "native_gamename_claim",
      "native_gamename_state",
      "native_get_log_paths",
      "native_get_policy",
      "native_get_server_status",
      "native_launcher_notices",
      "native_module_session_retry",
      "native_official_play",
      "native_open_log_folder",
      "native_recent_sessions",
      "native_social_accept_friend_request",
      "native_social_accept_party_invite",
      "native_social_block",
      "native_social_blocks",
      "native_social_cancel_party_invite",
      "native_social_decline_party_invite",
      "native_social_delete_friend_request",
      "native_social_friends",
      "native_social_hidden",
      "native_social_invites",
      "native_social_remove_friend",
      "native_social_requests",
      "native_social_send_friend_request",
      "native_social_send_party_invite",
      "native_social_set_presence_hidden",
      "native_social_settings",
      "native_social_unblock",
      "native_system_languages",
      "pay_activate_founder",
      "pay_cancel_charge",
      "pay_card_start",
      "pay_charge_qr",
      "pay_charge_status",
      "pay_conversion",
      "pay_convert",
      "pay_create_charge",
      "pay_founder_tiers",
      "pay_ledger",
      "pay_memberships",
      "pay_offers",
      "pay_packages",
      "pay_payments",
      "pay_usdt_deposits",
      "pay_usdt_intent",
      "pay_usdt_link",
      "pay_usdt_unlink",
      "pay_usdt_wallet",
      "pay_wallet",
      "pick_install_path",
      "qlmid_accept_consents",
      "qlmid_cancel_captcha",
      "qlmid_cancel_oauth",
      "qlmid_cancel_pending",
      "qlmid_change_password",
      "qlmid_check_display_name",
      "qlmid_confirm_email",
      "qlmid_confirm_link",
      "qlmid_forgot_password",
      "qlmid_legal_documents",
      "qlmid_link_identity",
      "qlmid_login",
      "qlmid_logout",
      "qlmid_logout_all",
      "qlmid_oauth_sign_in",
      "qlmid_open_legal_document",
      "qlmid_pending_email",
      "qlmid_reauthenticate",
      "qlmid_refresh",
      "qlmid_refresh_account",
      "qlmid_register",
      "qlmid_request_email_change",
      "qlmid_resend_email_code",
      "qlmid_reset_password",
      "qlmid_restore",
      "qlmid_send_link_email_code",
      "qlmid_send_reauth_code",
      "qlmid_session",
      "qlmid_set_display_name",
      "qlmid_unlink_identity",
      "qlmid_update_locale",
      "qlmid_verify_email",
      "qlmid_verify_mfa",
      "realm_lookup",
      "remove_server",
      "restore_gravewind_graphics_settings",
      "save_gravewind_graphics_settings",
      "secure_launch",
      "select_server",
      "set_realm_host_key",
      "set_ui_locale",
      "ui_report_error",
      "use_official_install",
      "verify_installed_runtime",
      "window_is_maximized",
      "window_minimize",
      "window_set_zoom",
      "window_start_dragging",
      "window_toggle_maximize",
  };
  return names;
}

const std::vector<std::string>& card_window_commands() {
  static const std::vector<std::string> names = {
      "card_page_event",
      "card_token_submit",
  };
  return names;
}

const std::vector<std::string>& confirm_window_commands() {
  static const std::vector<std::string> names = {
      "confirm_answer",
  };
  return names;
}

const std::vector<std::string>& ungranted_commands() {
  static const std::vector<std::string> names = {
      "game_install_snapshot",
      "check_public_builds",
      "gravewind_video_settings",
      "save_gravewind_video_settings",
      "pay_usdt_deposit",
      "native_market_buy",
      "native_market_cancel",
      "native_market_cancel_order",
      "native_market_catalog",
      "native_market_create_listing",
      "native_market_create_order",
      "native_market_events_start",
      "native_market_events_stop",
      "native_market_fill_order",
      "native_market_listing",
      "native_market_mail",
      "native_market_my_listings",
      "native_market_my_materials",
      "native_market_my_orders",
      "native_market_my_trades",
      "native_market_order_book",
      "native_market_orders",
      "native_market_reprice",
      "native_market_search",
      "native_market_session_retry",
  };
  return names;
}

std::vector<std::string> opener_scope_patterns(const OpenerAddresses& o) {
  const std::string site = "https://" + o.site_domain;
  const std::string www = "https://www." + o.site_domain;
  std::vector<std::string> patterns{site, site + "/*", www, www + "/*"};
  for (const auto& channel : o.chat_channel_ids) {
    patterns.push_back(o.chat_web + "/channels/" + o.chat_server_id + "/" + channel);
  }
  patterns.push_back(o.chat_invite_web + "/" + o.chat_invite_code);
  return patterns;
}

fw::AclTables build_permission_tables(const OpenerAddresses& opener) {
  fw::AclTables acl;
  for (const auto& name : main_window_commands()) acl.allowed[name] = {"main", std::nullopt};
  for (const auto& name : card_window_commands()) acl.allowed[name] = {"card", std::nullopt};
  for (const auto& name : confirm_window_commands()) acl.allowed[name] = {"confirm", std::nullopt};
  // The framework commands the main window's interface uses; the opener's grant carries scope 1.
  for (const char* key : {"plugin:app|version", "plugin:event|listen", "plugin:event|unlisten", "plugin:updater|check"}) {
    acl.allowed[key] = {"main", std::nullopt};
  }
  acl.allowed["plugin:opener|open_url"] = {"main", 1};
  acl.url_scopes[1] = opener_scope_patterns(opener);
  return acl;
}

}  // namespace qlm::ui
